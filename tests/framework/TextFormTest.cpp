#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "framework/TextForm.h"

using VornSys::Base::ToText;

TEST(TextForm, InvariantNumbersWhateverTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be missing; the test holds either way
    EXPECT_EQ(ToText(1.5), "1.5");
    EXPECT_EQ(ToText(0.1f), "0.1");
    EXPECT_EQ(ToText(1234567), "1234567");
    EXPECT_EQ(ToText(-3), "-3");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(TextForm, ExceptionNamesItsType) {
    std::runtime_error e("boom");
    EXPECT_EQ(ToText(e), "std::runtime_error: boom");
    EXPECT_EQ(ToText(true), "True");
}

/*
 * Pins the text ToText gives for numbers, exceptions, booleans and pointers. The two tables pair a
 * real with its expected text, and CheckNumbers runs both. One test calls it under the locale the
 * process already has, another under a decimal-comma one, so the output must agree digit for
 * digit.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/Object.h"
#include "framework/TextForm.h"
#include "support/DecimalCommaLocale.h"

using VornSys::Base::ToText;

namespace {

struct Named final : Engine::Object {
    std::string GetName() const override { return "Stage"; }
};

struct RealCase {
    double value;
    const char* text;
};

// Plain digits up to 15 places before the point and down to 0.0001, the shortest digits that
// read back, exponent form ("E", sign, at least two digits) beyond.
const RealCase kDoubles[] = {
    {1.5, "1.5"},
    {7.0, "7"},
    {-3.0, "-3"},
    {0.0, "0"},
    {-0.0, "-0"},
    {100000.0, "100000"},
    {1e12, "1000000000000"},
    {123456789012345.0, "123456789012345"},
    {999999999999999.0, "999999999999999"},
    {1e15, "1E+15"},
    {-1e15, "-1E+15"},
    {1234567890123456.0, "1.234567890123456E+15"},
    {1.5e300, "1.5E+300"},
    {0.1, "0.1"},
    {0.30000000000000004, "0.30000000000000004"},
    {0.0001, "0.0001"},
    {0.00012, "0.00012"},
    {1e-5, "1E-05"},
    {-2.25e-8, "-2.25E-08"},
    {5e-324, "5E-324"},
    {1234.5678, "1234.5678"},
};

struct FloatCase {
    float value;
    const char* text;
};

// A 32-bit real switches to the exponent form past 7 places.
const FloatCase kFloats[] = {
    {0.1f, "0.1"}, {2.0f, "2"}, {100000.0f, "100000"}, {1234567.0f, "1234567"}, {1e7f, "1E+07"},
    {16777216.0f, "1.6777216E+07"}, {1e-5f, "1E-05"}, {0.25f, "0.25"}, {3.4028235e38f, "3.4028235E+38"},
};

// Each check prints its expected text, since the loops give no other clue to the failing row. The
// integer 1234567 stays plain, as does the float 1234567, while 1e7f already turns into 1E+07.
void CheckNumbers() {
    for (const RealCase& c : kDoubles) EXPECT_EQ(ToText(c.value), c.text) << c.text;
    for (const FloatCase& c : kFloats) EXPECT_EQ(ToText(c.value), c.text) << c.text;
    EXPECT_EQ(ToText(1234567), "1234567");
    EXPECT_EQ(ToText(-3), "-3");
}

}  // namespace

TEST(TextForm, RealsInTheGeneralNumberForm) { CheckNumbers(); }

TEST(TextForm, InvariantNumbersWhateverTheLocale) {
    // Stays in scope for the whole check; a conversion that followed the locale would write 1,5
    // for 1.5.
    VornTest::DecimalCommaLocale comma;
    CheckNumbers();
}

TEST(TextForm, ExceptionNamesItsType) {
    std::runtime_error e("boom");
    EXPECT_EQ(ToText(e), "std::runtime_error: boom");
    EXPECT_EQ(ToText(true), "True");
}

TEST(TextForm, PointerShowsItsObjectOrNull) {
    const int five = 5;
    const int* none = nullptr;
    const double half = 0.5;
    EXPECT_EQ(ToText(&five), "5");
    EXPECT_EQ(ToText(none), "null");
    EXPECT_EQ(ToText(&half), "0.5");
    const Named object;
    EXPECT_EQ(ToText(&object), "Stage");
    const Engine::Object* noObject = nullptr;
    EXPECT_EQ(ToText(noObject), "null");
    // A char pointer counts as text; shown by the object it points to, it would give only the w.
    const char* text = "words";
    EXPECT_EQ(ToText(text), "words");
}

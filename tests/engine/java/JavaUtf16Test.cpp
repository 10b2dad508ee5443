#include <gtest/gtest.h>

#include "engine/java/Utf16.h"

namespace J = Engine::Java;

TEST(JavaUtf16, ValidTextRoundTrips) {
    const std::string samples[] = {"", "abc", "路径/🎤", "\xC3\xA9", "\xF4\x8F\xBF\xBF", std::string("a\0b", 3)};
    for (const auto& s : samples) EXPECT_EQ(J::Utf16ToUtf8(J::Utf8ToUtf16(s)), s);
    EXPECT_EQ(J::Utf8ToUtf16("路径/🎤"), (std::u16string{0x8DEF, 0x5F84, u'/', 0xD83C, 0xDFA4}));
}

TEST(JavaUtf16, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\x80" "b", u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                  // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},        // overlong, second byte out of range
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE8\xB7", u"\uFFFD"},                        // truncated at the end
        {"\xE8\xB7" "x", u"\uFFFDx"},                   // truncated, next byte kept
        {"\xF0\x9F\x8E", u"\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(J::Utf8ToUtf16(c.in), c.out) << c.in.size();
}

TEST(JavaUtf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(J::Utf16ToUtf8(std::u16string{0xD83C}), "\xEF\xBF\xBD");
    EXPECT_EQ(J::Utf16ToUtf8(std::u16string{0xDFA4, u'a'}), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(J::Utf16ToUtf8(std::u16string{0xD83C, 0xD83C, 0xDFA4}), "\xEF\xBF\xBD\xF0\x9F\x8E\xA4");
}

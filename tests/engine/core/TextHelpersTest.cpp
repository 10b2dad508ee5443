/*
 * Checks the ASCII-only case folding helpers and the UTF-8 encoder with tables of edge cases, each
 * row holding an input and the expected result. The inputs sit on the borders where the answer
 * changes, such as the characters next to the letter ranges and the first and last code point of
 * each encoded length.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/AsciiCase.h"
#include "engine/core/Utf8.h"

TEST(AsciiCase, FoldsAsciiLettersOnly) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"Content-Type", "content-type", true},
        {"EXPECT", "expect", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"\xC3\x89", "\xC3\xA9", false},  // É and é: only ASCII folds
        {"@[`{", "@[`{", true},
        {"@", "`", false},  // neighbours of the letter ranges stay apart
        {"[", "{", false},
        {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        // The swapped call shows that the result does not depend on argument order, which matters
        // for "abc" and "ab", where one is a prefix of the other.
        EXPECT_EQ(Engine::EqualsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(AsciiCase, StartsWithComparesThePrefixOnly) {
    EXPECT_TRUE(Engine::StartsWithIgnoreCase("HTTPS://host/a", "https://"));
    EXPECT_TRUE(Engine::StartsWithIgnoreCase("http://", "http://"));
    EXPECT_TRUE(Engine::StartsWithIgnoreCase("x", ""));
    // The text is one character shorter than the prefix, so it must fail even though all its
    // characters match.
    EXPECT_FALSE(Engine::StartsWithIgnoreCase("http:/", "http://"));
    EXPECT_FALSE(Engine::StartsWithIgnoreCase("ftp://host", "http://"));
}

TEST(Utf8, AppendsEachCodePointInItsShortestForm) {
    struct Case {
        char32_t c;
        std::string utf8;
    };
    const Case cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},  // surrogates and values past U+10FFFF become U+FFFD
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // Starting with "x" shows that AppendUtf8 adds to the string instead of replacing it.
        std::string out = "x";
        Engine::AppendUtf8(out, c.c);
        EXPECT_EQ(out, "x" + c.utf8) << std::hex << static_cast<unsigned>(c.c);
    }
}

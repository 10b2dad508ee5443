#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/AsciiCase.h"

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
        EXPECT_EQ(Engine::EqualsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(AsciiCase, StartsWithComparesThePrefixOnly) {
    EXPECT_TRUE(Engine::StartsWithIgnoreCase("HTTPS://host/a", "https://"));
    EXPECT_TRUE(Engine::StartsWithIgnoreCase("http://", "http://"));
    EXPECT_TRUE(Engine::StartsWithIgnoreCase("x", ""));
    EXPECT_FALSE(Engine::StartsWithIgnoreCase("http:/", "http://"));
    EXPECT_FALSE(Engine::StartsWithIgnoreCase("ftp://host", "http://"));
}

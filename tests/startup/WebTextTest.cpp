/*
 * Checks the two text helpers of the web layer through tables of input and expected output. One
 * shortens an error message for display, the other turns a response body into UTF-8.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "startup/WebText.h"

using Corvalo::Network::Detail::DecodeBody;
using Corvalo::Network::Detail::ShortErrorText;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// Only this exact text is removed. A message that has the exception name without "Error: " after
// it stays as it is.
const std::string kPrefix = "Engine::Net::WebException: Error: ";

}  // namespace

TEST(WebErrorText, PrefixRemovalAndNinetyCharacterLimit) {
    const std::string a90(90, 'a');
    const std::string e = "\xC3\xA9";  // é, two bytes
    std::string e90;
    // Gives 90 characters in 180 bytes, so a limit that counted bytes would cut it in half.
    for (int i = 0; i < 90; ++i) e90 += e;

    struct Case {
        std::string full;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {a90, a90},                                  // 90 characters stay whole
        {a90 + "b", a90},                            // 91 are cut to the first 90
        {kPrefix + "ConnectFailure (refused)", "ConnectFailure (refused)"},
        {kPrefix + a90 + "b", a90},                  // the cut comes after the removal
        {"x " + kPrefix + "y " + kPrefix + "z", "x y z"},  // every occurrence
        {"std::invalid_argument: not http", "std::invalid_argument: not http"},
        {"Engine::Net::WebException: The remote server returned an error: (404) Not Found.",
         "Engine::Net::WebException: The remote server returned an error: (404) Not Found."},
        {e90 + e, e90},                              // characters, not bytes: no é is split
        {e90, e90},
        {std::string(89, 'a') + "\xE4\xB8\xAD" + "z", std::string(89, 'a') + "\xE4\xB8\xAD"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},  // never invalid UTF-8 out
    };
    for (const Case& c : cases) EXPECT_EQ(ShortErrorText(c.full), c.expected) << c.full;
}

TEST(WebBodyText, ByteOrderMarkNamesTheEncoding) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // Inputs with zero bytes need an explicit length, or the literal would end at the first zero.
    // The UTF-32 little-endian mark begins with the UTF-16 one, so the longer mark has to be tried
    // first; read as UTF-16, that row would give zeros around the "a". In the surrogate row, D83D
    // and DE00 combine to U+1F600. Some literals are split because a following "a" or "b" would be
    // read as part of the hex escape.
    const Case cases[] = {
        {"", ""},
        {"{\"a\":1}", "{\"a\":1}"},
        {"\xEF\xBB\xBF" "abc", "abc"},
        {std::string("\xFF\xFE" "a\0\xE9\0", 6), "a\xC3\xA9"},
        {std::string("\xFE\xFF\0a\0\xE9", 6), "a\xC3\xA9"},
        {std::string("\xFF\xFE\0\0" "a\0\0\0", 8), "a"},
        {std::string("\0\0\xFE\xFF\0\0\0a", 8), "a"},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xC0\xAF" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},  // overlong: each byte replaced
        {"\xFE\xFF", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBody(Bytes(c.bytes)), c.expected);
}

/*
 * Checks the CRC-32 helper's file, stream, byte-array and number forms against each other and
 * against zlib, then the byte-size formatter. Most cases use the text "123456789", whose CRC-32 is
 * cbf43926. The forms differ in ways callers depend on: files and streams give eight hex digits,
 * byte arrays give a shortened text, and the plain number has its bytes reversed. A missing path
 * yields an empty result, while a failed stream throws.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <string>
#include <sstream>

#include "support/DecimalCommaLocale.h"
#include "support/TempDir.h"
#include "framework/Crc32Helper.h"
#include "framework/StreamTools.h"
#include "framework/Utility.h"

using Corvalo::Utility;
using VornSys::Tools::Crc32Helper;
using VornSys::Tools::StreamTools;

namespace {
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(Crc32Helper, CheckValueInEveryForm) {
    VornTest::TempDir dir;
    std::string path = dir / "nine.bin";
    ASSERT_TRUE(StreamTools::WriteByteFile(path, std::string_view("123456789")));
    EXPECT_EQ(Crc32Helper::CalcHash(path), "cbf43926");
    EXPECT_TRUE(Crc32Helper::CheckHash(path, "cbf43926"));
    // The comparison is case-sensitive: upper-case digits of the right checksum do not match.
    EXPECT_FALSE(Crc32Helper::CheckHash(path, "CBF43926"));
    EXPECT_FALSE(Crc32Helper::CheckHash(path, ""));
    std::ifstream in(path, std::ios::binary);
    // The numeric form is the checksum with its four bytes reversed: cb f4 39 26 becomes
    // 0x2639f4cb, which is 641332427. It cannot be compared directly with a zlib value or with the
    // result of Compute.
    EXPECT_EQ(Crc32Helper::CalcHashUInt(in), 641332427u);
    EXPECT_EQ(Utility::ComputeCRC32(path), 641332427u);
    EXPECT_EQ(Crc32Helper::CalcHash(Bytes("123456789")), "cbf43926");
    EXPECT_TRUE(Crc32Helper::CheckHash(Bytes("123456789"), "cbf43926"));
    EXPECT_EQ(Crc32Helper::HashText(0xcbf43926u), "cbf43926");
    EXPECT_EQ(Crc32Helper::HashText(0x5u), "00000005");  // the file form's eight digits, not the short one
}

TEST(Crc32Helper, StreamFormStartsAtCurrentPosition) {
    std::istringstream in("xx123456789");
    // Skips the two "x" characters, so only the nine digits are hashed. The end position is then 2
    // + 9 = 11.
    in.seekg(2);
    EXPECT_EQ(Crc32Helper::CalcHash(in), "cbf43926");
    EXPECT_TRUE(in.good());  // left usable, at its end
    EXPECT_EQ(in.tellg(), std::streampos(11));
    // The check also starts where the stream stands, so the stream must be moved back first; from
    // the end it would hash no bytes.
    in.seekg(2);
    EXPECT_TRUE(Crc32Helper::CheckHash(in, "cbf43926"));
}

TEST(Crc32Helper, StreamThatFailedIsAnErrorAndNeverAMatch) {
    VornTest::TempDir dir;
    std::ifstream missing(dir / "missing", std::ios::binary);  // failed to open
    std::istringstream failed("123456789");
    failed.setstate(std::ios::failbit);  // an earlier read failed
    // The casts give both stream types one element type, which the braced list needs.
    for (std::istream* in : {static_cast<std::istream*>(&missing), static_cast<std::istream*>(&failed)}) {
        EXPECT_THROW(Crc32Helper::CalcHash(*in), std::ios_base::failure);
        // 00000000 is the checksum text of empty input, so a failed stream treated as empty would
        // wrongly match here.
        EXPECT_THROW(Crc32Helper::CheckHash(*in, "00000000"), std::ios_base::failure);
        EXPECT_THROW(Crc32Helper::CalcHashUInt(*in), std::ios_base::failure);
        EXPECT_THROW(Utility::ComputeCRC32(*in), std::ios_base::failure);
        EXPECT_TRUE(in->fail());  // the caller still sees the failure
    }
}

TEST(Crc32Helper, EmptyInputsAndMissingFiles) {
    VornTest::TempDir dir;
    std::string empty = dir / "empty";
    ASSERT_TRUE(StreamTools::WriteByteFile(empty, std::string_view()));
    EXPECT_EQ(Crc32Helper::CalcHash(empty), "00000000");
    // The same empty content gives eight zeros as a file but two as a byte array, because the
    // short form keeps at least one byte.
    EXPECT_EQ(Crc32Helper::CalcHash(std::vector<std::uint8_t>{}), "00");
    // A path that cannot be opened does not throw as a failed stream does. The text is empty and
    // the check fails even against the empty-input checksum.
    EXPECT_EQ(Crc32Helper::CalcHash(dir / "missing"), "");
    EXPECT_FALSE(Crc32Helper::CheckHash(dir / "missing", "00000000"));
    // Zero is also the CRC-32 of no data, so this result alone does not tell a missing file from
    // an empty one.
    EXPECT_EQ(Utility::ComputeCRC32(dir / "missing"), 0u);
}

TEST(Crc32Helper, ByteArrayTextIsShortButCheckAcceptsBothForms) {
    // Four-byte inputs chosen for their checksums.
    struct Case {
        std::vector<std::uint8_t> bytes;
        // Leading zero bytes are dropped, not single digits: 0000abcd becomes "abcd", but 00000005
        // becomes "05".
        const char* shortText;
        const char* fullText;
    } cases[] = {
        {{204, 71, 225, 60}, "abcd", "0000abcd"},
        {{90, 25, 142, 109}, "05", "00000005"},
        {{137, 119, 13, 183}, "1a", "0000001a"},
        {{157, 10, 217, 109}, "00", "00000000"},
    };
    for (const Case& c : cases) {
        // Proves the table itself with zlib first, so a mistyped byte stops the test here and is
        // not blamed on the helper.
        ASSERT_EQ(std::stoul(c.fullText, nullptr, 16), ::crc32(0, c.bytes.data(), 4));
        EXPECT_EQ(Crc32Helper::CalcHash(c.bytes), c.shortText);
        EXPECT_TRUE(Crc32Helper::CheckHash(c.bytes, c.shortText));
        EXPECT_TRUE(Crc32Helper::CheckHash(c.bytes, c.fullText));
        // Nine digits with the same numeric value are refused, so the check accepts the two exact
        // texts and does not compare numbers.
        EXPECT_FALSE(Crc32Helper::CheckHash(c.bytes, std::string("0") + c.fullText));
        std::string text(c.bytes.begin(), c.bytes.end());
        std::istringstream in(text);
        EXPECT_EQ(Crc32Helper::CalcHash(in), c.fullText);
    }
}

TEST(Crc32Helper, MatchesZlibOnLargeInputs) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(1);
    for (std::size_t size : {1u, 3u, 64u, 1000u, (1u << 20) + 17u, (3u << 20) + 5u}) {
        std::vector<std::uint8_t> data(size);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        auto z = static_cast<std::uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size())));
        EXPECT_EQ(Crc32Helper::Compute(data), z) << size;
        std::string text(data.begin(), data.end());
        std::istringstream in(text);
        EXPECT_EQ(Crc32Helper::Compute(in), z) << size;  // spans several read chunks
    }
}

TEST(Utility, FormatBytes) {
    VornTest::DecimalCommaLocale comma;  // "." whatever the locale
    // The unit is chosen before rounding to two decimals, so 1048575 stays in KB and shows as 1024
    // KB. Trailing zeros are dropped: 1029 / 1024 = 1.0049 gives "1", while 1030 / 1024 = 1.0059
    // gives "1.01". GB is the largest unit, and negative counts show as 0 B.
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},           {-5, "0 B"},         {1, "1 B"},
        {1023, "1023 B"},     {1024, "1 KB"},      {1536, "1.5 KB"},
        {1048575, "1024 KB"}, {1048576, "1 MB"},   {1073741824, "1 GB"},
        {1099511627776, "1024 GB"}, {1029, "1 KB"}, {1030, "1.01 KB"}, {1034, "1.01 KB"},
        {1290, "1.26 KB"},    {5 * 1048576 + 1048576 / 4, "5.25 MB"},
        {INT64_MAX, "8589934592 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utility::FormatBytes(c.bytes), c.text) << c.bytes;
}

/*
 * Checks the binary file format for records: values survive a round trip, and damaged or
 * mismatched files raise an error. Record types declare their fields by macro, and those written
 * as files add a name and a version. Several tests build payload bytes by hand and wrap them with
 * Frame, so they depend on the exact field layout. A missing file gives an empty result, a bad one
 * throws, and a failed write returns false and logs.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "framework/StreamTools.h"
#include "framework/StringIntDic.h"

using VornSys::Tools::BinaryFormatError;
using VornSys::Tools::StreamTools;

namespace {

// Has no binary name or version of its own, as it is stored inside a Bag and not as a file.
struct Item {
    std::string Name;
    double Weight = 0;
    VORN_JSON_RECORD(Item, Name, Weight)
};

// Mixes an integer, a flag, an optional, a list of records and free JSON, so that one sample
// covers these encodings. The hand-built payloads below follow this field order, so changing it
// breaks them.
struct Bag {
    std::int32_t Count = 0;
    bool Open = false;
    std::optional<std::string> Label;
    std::vector<Item> Items;
    VornSys::Tools::Json Extra;
    VORN_JSON_RECORD(Bag, Count, Open, Label, Items, Extra)
    VORN_BINARY_RECORD("Test.Bag", 1)
};

// Shares the Count field with Bag but has another name, so a refusal comes from the name.
struct Other {
    std::int32_t Count = 0;
    VORN_JSON_RECORD(Other, Count)
    VORN_BINARY_RECORD("Test.Other", 1)
};

// Has the same name as Bag but version 2, to test the version check alone.
struct BagV2 {
    std::int32_t Count = 0;
    VORN_JSON_RECORD(BagV2, Count)
    VORN_BINARY_RECORD("Test.Bag", 2)
};

// Owns its successor, so a file can nest records to any depth; the depth limit is tested with it.
struct Chain {
    std::int32_t v = 0;
    std::unique_ptr<Chain> next;
    VORN_JSON_RECORD(Chain, v, next)
    VORN_BINARY_RECORD("Test.Chain", 1)
};

struct Scores {
    Corvalo::StringIntDic ByName;
    VORN_JSON_RECORD(Scores, ByName)
    VORN_BINARY_RECORD("Test.Scores", 1)
};

// Writes the lowest byte first: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A file holding a chain of `links` records, each one's next present but the last's.
std::vector<std::uint8_t> ChainFile(std::size_t links) {
    std::vector<std::uint8_t> payload;
    // Each link takes 9 bytes: field count 4, value 4 and presence flag 1.
    payload.reserve(links * 9);
    for (std::size_t i = 0; i < links; ++i) {
        Put32(payload, 2);  // field count
        Put32(payload, static_cast<std::uint32_t>(i));
        // The flag is 1 when another record follows and 0 on the last, so for three links the
        // flags are 1, 1, 0.
        payload.push_back(i + 1 < links ? 1 : 0);
    }
    return VornSys::Tools::BinaryDetail::Frame("Test.Chain", 1, payload);
}

Chain MakeChain(int links) {
    // Values run from 0 to links - 1, the same numbering as in ChainFile. The result has at least
    // one record, because the head exists before the loop.
    Chain head;
    Chain* last = &head;
    for (int i = 1; i < links; ++i) {
        last->next = std::make_unique<Chain>();
        last = last->next.get();
        last->v = i;
    }
    return head;
}

Bag Sample() {
    Bag b;
    b.Count = -3;
    b.Open = true;
    b.Label = "lbl";
    // The empty name and the negative zero are edge values that a careless encoding could lose.
    b.Items = {Item{"a", 1.5}, Item{"", -0.0}};
    b.Extra = VornSys::Tools::Json::parse(R"({"k":[1,2]})");
    return b;
}

}  // namespace

TEST(BinaryFile, RoundTripAndMissingFile) {
    VornTest::TempDir dir;
    // The sub folder does not exist yet, so the write has to create it.
    std::string path = dir / "sub/bag.bin";
    ASSERT_TRUE(StreamTools::WriteBinaryFile(path, Sample()));
    auto back = StreamTools::ReadBinaryFile<Bag>(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(StreamTools::SerializeObject(*back), StreamTools::SerializeObject(Sample()));

    EXPECT_FALSE(StreamTools::ReadBinaryFile<Bag>(dir / "none.bin"));
    // Filled beforehand to show that a missing file resets the caller's value instead of leaving
    // the old one in place.
    std::optional<Bag> data = Sample();
    EXPECT_FALSE(StreamTools::ReadBinaryFile<Bag>(dir / "none.bin", data));
    EXPECT_FALSE(data);
    EXPECT_TRUE(StreamTools::ReadBinaryFile<Bag>(path, data));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Count, -3);
}

TEST(BinaryFile, OtherTypeVersionOrDamageIsAnError) {
    VornTest::TempDir dir;
    std::string path = dir / "bag.bin";
    ASSERT_TRUE(StreamTools::WriteBinaryFile(path, Sample()));
    EXPECT_THROW(StreamTools::ReadBinaryFile<Other>(path), BinaryFormatError);
    EXPECT_THROW(StreamTools::ReadBinaryFile<BagV2>(path), BinaryFormatError);

    auto bytes = *StreamTools::ReadByteFile(path);
    // Every truncation, and one byte too many, is refused.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_TRUE(StreamTools::WriteByteFile(dir / "cut.bin", cut));
        EXPECT_THROW(StreamTools::ReadBinaryFile<Bag>(dir / "cut.bin"), BinaryFormatError) << n;
    }
    auto longer = bytes;
    longer.push_back(0);
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "long.bin", longer));
    EXPECT_THROW(StreamTools::ReadBinaryFile<Bag>(dir / "long.bin"), BinaryFormatError);
}

TEST(BinaryFile, HostileCountsCauseNoHugeAllocation) {
    VornTest::TempDir dir;
    // Header for Test.Bag v1, then a payload claiming 2^32-1 items with nothing behind them.
    std::vector<std::uint8_t> payload;
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) payload.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    put32(5);            // field count
    put32(0);            // Count
    payload.push_back(0);  // Open
    payload.push_back(0);  // Label absent
    // The payload ends right after this count, so the reader must refuse it without first
    // reserving room for that many items.
    put32(0xFFFFFFFFu);  // Items count
    auto bytes = VornSys::Tools::BinaryDetail::Frame("Test.Bag", 1, payload);
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "hostile.bin", bytes));
    EXPECT_THROW(StreamTools::ReadBinaryFile<Bag>(dir / "hostile.bin"), BinaryFormatError);
    // A bad boolean byte.
    payload[8] = 2;
    // Keeps the first 10 bytes: field count 4, Count 4, Open 1 and Label flag 1. What follows is
    // an empty item list and the 4-character JSON text "null", which leaves the flag at offset 8
    // as the one bad value.
    payload.resize(10);
    put32(0);
    put32(4);
    for (char c : std::string("null")) payload.push_back(static_cast<std::uint8_t>(c));
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "bool.bin", VornSys::Tools::BinaryDetail::Frame("Test.Bag", 1, payload)));
    EXPECT_THROW(StreamTools::ReadBinaryFile<Bag>(dir / "bool.bin"), BinaryFormatError);
    // Changing that one byte to 1 makes the same payload readable, which proves that the flag
    // caused the refusal above.
    payload[8] = 1;
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "ok.bin", VornSys::Tools::BinaryDetail::Frame("Test.Bag", 1, payload)));
    EXPECT_TRUE(StreamTools::ReadBinaryFile<Bag>(dir / "ok.bin"));
}

TEST(BinaryFile, DeepNestingIsRefusedNotFollowed) {
    VornTest::TempDir dir;
    // A damaged file that nests a million records is an error, not a stack overflow.
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "deep.bin", ChainFile(1000000)));
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked too; it
    // shows that the depth limit stopped the read, not some other error.
    try {
        StreamTools::ReadBinaryFile<Chain>(dir / "deep.bin");
        ADD_FAILURE() << "no error";
    } catch (const BinaryFormatError& e) {
        EXPECT_STREQ(e.what(), "binary object file nests records deeper than 128");
    }
    // 128 records read and write; one more is refused both ways.
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "limit.bin", ChainFile(128)));
    auto limit = StreamTools::ReadBinaryFile<Chain>(dir / "limit.bin");
    ASSERT_TRUE(limit);
    // Encoding the chain again must give the same bytes, so reader, writer and the hand-built
    // layout agree at the limit.
    EXPECT_EQ(VornSys::Tools::ToBinary(*limit), ChainFile(128));
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "over.bin", ChainFile(129)));
    EXPECT_THROW(StreamTools::ReadBinaryFile<Chain>(dir / "over.bin"), BinaryFormatError);
    VornTest::LogCapture log;
    // On the writing side the limit shows up as a false result and one logged error, not as an
    // exception.
    EXPECT_FALSE(StreamTools::WriteBinaryFile(dir / "written.bin", MakeChain(129)));
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(BinaryFile, TextToIntegerMapsRoundTripAndDamageIsAnError) {
    VornTest::TempDir dir;
    Scores s;
    s.ByName["mira"] = 7;
    // The negative value checks that the sign survives storage in 32 bits.
    s.ByName["a"] = -1;
    ASSERT_TRUE(StreamTools::WriteBinaryFile(dir / "s.bin", s));
    auto back = StreamTools::ReadBinaryFile<Scores>(dir / "s.bin");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ByName, s.ByName);

    // An entry is the key length, the key bytes and the value, so "a" with 1 takes 4 + 1 + 4 = 9
    // bytes.
    auto entry = [](std::vector<std::uint8_t>& p, const std::string& key, std::uint32_t v) {
        Put32(p, static_cast<std::uint32_t>(key.size()));
        p.insert(p.end(), key.begin(), key.end());
        Put32(p, v);
    };
    struct Case {
        const char* name;
        std::uint32_t count;
        std::vector<std::pair<std::string, std::uint32_t>> entries;
    } cases[] = {
        {"count beyond the bytes", 0xFFFFFFFFu, {{"a", 1}}},
        {"count one too many", 2, {{"a", 1}}},
        {"repeated key", 2, {{"a", 1}, {"a", 2}}},
    };
    // The first two cases claim more entries than the bytes hold. In the third the bytes are
    // complete, yet the second "a" must be refused rather than overwrite the first.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> payload;
        Put32(payload, 1);  // field count
        Put32(payload, c.count);
        for (const auto& [key, v] : c.entries) entry(payload, key, v);
        ASSERT_TRUE(StreamTools::WriteByteFile(dir / "bad.bin", VornSys::Tools::BinaryDetail::Frame("Test.Scores", 1, payload)));
        EXPECT_THROW(StreamTools::ReadBinaryFile<Scores>(dir / "bad.bin"), BinaryFormatError) << c.name;
    }
}

TEST(BinaryFile, WriteFailureIsLogged) {
    VornTest::TempDir dir;
    // Creates a regular file where the next path needs a folder, so the folder cannot be made and
    // the write must fail.
    StreamTools::WriteFile(dir / "file", "x");
    VornTest::LogCapture log;
    EXPECT_FALSE(StreamTools::WriteBinaryFile(dir / "file/sub/bag.bin", Sample()));
    EXPECT_EQ(log.Errors().size(), 1u);
}

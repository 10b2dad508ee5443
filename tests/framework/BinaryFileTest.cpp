#include <gtest/gtest.h>

#include <fstream>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "framework/StreamTools.h"

using VornSys::Tools::BinaryFormatError;
using VornSys::Tools::StreamTools;

namespace {

struct Item {
    std::string Name;
    double Weight = 0;
    VORN_JSON_RECORD(Item, Name, Weight)
};

struct Bag {
    std::int32_t Count = 0;
    bool Open = false;
    std::optional<std::string> Label;
    std::vector<Item> Items;
    VornSys::Tools::Json Extra;
    VORN_JSON_RECORD(Bag, Count, Open, Label, Items, Extra)
    VORN_BINARY_RECORD("Test.Bag", 1)
};

struct Other {
    std::int32_t Count = 0;
    VORN_JSON_RECORD(Other, Count)
    VORN_BINARY_RECORD("Test.Other", 1)
};

struct BagV2 {
    std::int32_t Count = 0;
    VORN_JSON_RECORD(BagV2, Count)
    VORN_BINARY_RECORD("Test.Bag", 2)
};

Bag Sample() {
    Bag b;
    b.Count = -3;
    b.Open = true;
    b.Label = "lbl";
    b.Items = {Item{"a", 1.5}, Item{"", -0.0}};
    b.Extra = VornSys::Tools::Json::parse(R"({"k":[1,2]})");
    return b;
}

}  // namespace

TEST(BinaryFile, RoundTripAndMissingFile) {
    VornTest::TempDir dir;
    std::string path = dir / "sub/bag.bin";
    ASSERT_TRUE(StreamTools::WriteBinaryFile(path, Sample()));
    auto back = StreamTools::ReadBinaryFile<Bag>(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(StreamTools::SerializeObject(*back), StreamTools::SerializeObject(Sample()));

    EXPECT_FALSE(StreamTools::ReadBinaryFile<Bag>(dir / "none.bin"));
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
    put32(0xFFFFFFFFu);  // Items count
    auto bytes = VornSys::Tools::BinaryDetail::Frame("Test.Bag", 1, payload);
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "hostile.bin", bytes));
    EXPECT_THROW(StreamTools::ReadBinaryFile<Bag>(dir / "hostile.bin"), BinaryFormatError);
    // A bad boolean byte.
    payload[8] = 2;
    payload.resize(10);
    put32(0);
    put32(4);
    for (char c : std::string("null")) payload.push_back(static_cast<std::uint8_t>(c));
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "bool.bin", VornSys::Tools::BinaryDetail::Frame("Test.Bag", 1, payload)));
    EXPECT_THROW(StreamTools::ReadBinaryFile<Bag>(dir / "bool.bin"), BinaryFormatError);
    payload[8] = 1;
    ASSERT_TRUE(StreamTools::WriteByteFile(dir / "ok.bin", VornSys::Tools::BinaryDetail::Frame("Test.Bag", 1, payload)));
    EXPECT_TRUE(StreamTools::ReadBinaryFile<Bag>(dir / "ok.bin"));
}

TEST(BinaryFile, WriteFailureIsLogged) {
    VornTest::TempDir dir;
    StreamTools::WriteFile(dir / "file", "x");
    VornTest::LogCapture log;
    EXPECT_FALSE(StreamTools::WriteBinaryFile(dir / "file/sub/bag.bin", Sample()));
    EXPECT_EQ(log.Errors().size(), 1u);
}

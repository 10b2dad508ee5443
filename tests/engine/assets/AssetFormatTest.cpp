/*
 * Exercises the asset formats from the bottom up: safe names, checksums, the binary manifest and
 * bundle formats, signatures, the JSON records, and finally a whole package folder on disk. The
 * format tests share one pattern: write good data, read it back equal, then damage a copy and
 * expect a refusal with a reason. Since the writers throw on unsafe input, hostile bytes are made
 * by patching good output in place with same-length text or little-endian numbers. The folder
 * tests build on all of this, because a manifest holds the digests of its bundles, its own CRC-32
 * names its file, and its signature covers its exact bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <zlib.h>

#include "support/TempDir.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/Integrity.h"
#include "engine/assets/Manifest.h"
#include "engine/assets/PackageTree.h"
#include "engine/assets/SafeName.h"
#include "engine/assets/SceneDescription.h"
#include "engine/assets/Signature.h"
#include "engine/assets/VersionRecord.h"

using namespace Engine::Assets;
namespace fs = std::filesystem;

namespace {

// The view is built from a C string literal, so the text ends at its first NUL; data with an
// embedded NUL has to be given as a byte list instead.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Replaces the only occurrence of `from` with `to` (same length), so tests can plant names the
// writer would refuse.
std::vector<uint8_t> Replace(std::vector<uint8_t> bytes, std::string_view from, std::string_view to) {
    // A different length would shift every later field and leave the length prefixes wrong, so the
    // reader could refuse the bytes for a reason other than the planted name. These are EXPECT
    // checks because gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(from.size(), to.size());
    auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(it, bytes.end()) << from;
    // A second hit would mean the patch might land in another field than the one under test, so
    // callers pick texts that occur once in the whole file.
    EXPECT_EQ(std::search(it + 1, bytes.end(), from.begin(), from.end()), bytes.end()) << from;
    std::copy(to.begin(), to.end(), it);
    return bytes;
}

// Overwrites four bytes with the lowest byte first: 5000 is 0x1388 and becomes 88 13 00 00. The
// vector isn't grown, so the field must already lie inside it.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Size and digests come from the real bytes, so the entry matches them until a test changes one
// side.
ManifestBundle BundleEntryFor(std::string name, const std::vector<uint8_t>& bytes, std::vector<std::string> tags) {
    ManifestBundle b;
    b.name = std::move(name);
    b.size = bytes.size();
    b.crc = Crc32Text(bytes);
    b.sha256 = Sha256(bytes);
    b.tags = std::move(tags);
    return b;
}

// Each asset's last number is an index into the bundles list, so with two bundles only 0 and 1 are
// valid. The contents "one" and "two" needn't be real bundles, because the manifest stores just
// their size, digests and tags.
PackageManifest SampleManifest() {
    PackageManifest m;
    m.packageName = "DefaultPackage";
    m.packageVersion = "1.2.0";
    m.BundleNameList = {"pics_0.bundle", "mods_1.bundle"};
    m.DependBundleNameList = {"pics_0.bundle"};
    m.assets = {{"Pictures/a.png", EntryKind::RawFile, 0},
                {"_DataConfigs/AppInitDataConfigs.asset", EntryKind::Asset, 1},
                {"Scenes/Start.scene", EntryKind::Scene, 1},
                {"Modules/logic.bytes", EntryKind::RawFile, 1}};
    m.bundles = {BundleEntryFor("pics_0.bundle", Bytes("one"), {"buildin"}),
                 BundleEntryFor("mods_1.bundle", Bytes("two"), {"buildin", "extra"})};
    m.AssemblyAddresses = {"Modules/logic.bytes"};
    m.DependAssemblyAddresses = {};
    return m;
}

}  // namespace

TEST(AssetSafeName, Table) {
    // The three flags are the expected answers of the three checks for one name. A component is a
    // single name, an address may join components with single slashes, and a package name is a
    // component without an underscore: "a/b" is only an address, while "a_b" is fine for all but a
    // package. A component holds up to 128 characters, so 129 fail, yet two of 128 joined by a
    // slash pass as an address.
    struct Case {
        std::string name;
        bool component, address, package;
    } cases[] = {
        {"DefaultPackage", true, true, true},
        {"1.2.0", true, true, true},
        {"a_b", true, true, false},
        {"a-b.c", true, true, true},
        {"", false, false, false},
        {".", false, false, false},
        {"..", false, false, false},
        {"../x", false, false, false},
        {"a/b", false, true, false},
        {"a/../b", false, false, false},
        {"a/./b", false, false, false},
        {"/etc/passwd", false, false, false},
        {"a/", false, false, false},
        {"a//b", false, false, false},
        {"a\\b", false, false, false},
        {"a b", false, false, false},
        {std::string("a\0b", 3), false, false, false},
        {"\xc3\xa9", false, false, false},
        {std::string(128, 'a'), true, true, true},
        {std::string(129, 'a'), false, false, false},
        {std::string(128, 'a') + "/" + std::string(128, 'b'), false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeComponent(c.name), c.component) << c.name;
        EXPECT_EQ(IsSafeAddress(c.name), c.address) << c.name;
        EXPECT_EQ(IsSafePackageName(c.name), c.package) << c.name;
    }
    // Each piece is a valid eight-letter component, so the total length is the one thing wrong
    // with this address. The final "x" matters, since a trailing slash alone would also be
    // refused.
    std::string longAddress;
    while (longAddress.size() <= kMaxAddressLength) longAddress += "abcdefgh/";
    longAddress += "x";
    EXPECT_FALSE(IsSafeAddress(longAddress));
    EXPECT_TRUE(IsSafeTag("buildin"));
    // Tags are stricter than components: a dot is refused here although "a-b.c" passes as a
    // component.
    EXPECT_FALSE(IsSafeTag("a.b"));
    EXPECT_FALSE(IsSafeTag(std::string(65, 't')));
}

TEST(AssetIntegrity, Crc32MatchesZlibAndTextForm) {
    // The standard check value of CRC-32, the result every correct implementation gives for these
    // nine digits.
    EXPECT_EQ(Crc32Text(Bytes("123456789")), "cbf43926");
    // The text form is padded with zeros to eight lowercase digits. File names are built from this
    // text, so a shorter form would name a different file.
    EXPECT_EQ(Crc32Text(uint32_t{0xabcd}), "0000abcd");
    std::vector<uint8_t> data(100000);
    // A varying pattern over 100000 bytes, compared with zlib as an independent reference; the
    // cast keeps the low eight bits, so the pattern wraps around.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    uLong ref = crc32(0, data.data(), static_cast<uInt>(data.size()));
    EXPECT_EQ(Crc32Text(data), Crc32Text(static_cast<uint32_t>(ref)));
    // The published SHA-256 test vector for "abc".
    EXPECT_EQ(HexText(Sha256(Bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(AssetManifest, RoundTrip) {
    PackageManifest m = SampleManifest();
    auto bytes = ManifestFormat::Write(m);
    auto read = ManifestFormat::Read(bytes);
    // An ASSERT, because the result is dereferenced just below and holds no manifest after a
    // failure.
    ASSERT_TRUE(read) << read.Error();
    const PackageManifest& back = *read;
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.FindAsset("Scenes/Start.scene")->kind, EntryKind::Scene);
    EXPECT_EQ(back.FindAsset("nope"), nullptr);
    // Writing what was read must give the same bytes again, as the CRC-32 and the signature are
    // taken over the bytes and not over the parsed values.
    EXPECT_EQ(ManifestFormat::Write(back), bytes);
    // The format version text sits right after the file sign, as a 16-bit length and bytes.
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 11), "1.4.0");
}

TEST(AssetManifest, EveryTruncationIsRefused) {
    auto bytes = ManifestFormat::Write(SampleManifest());
    // Covers each proper prefix, from no bytes at all to one byte short. A cut that happens to
    // fall between two fields must fail as well, and with a reason.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto read = ManifestFormat::Read(std::span(bytes.data(), n));
        EXPECT_FALSE(read) << n;
        EXPECT_FALSE(read.Error().empty());
    }
}

TEST(AssetManifest, HostileInputsAreRefused) {
    PackageManifest m = SampleManifest();
    // The sample uses the same names in several places, such as "pics_0.bundle" in the bundles and
    // in both name lists. Replace needs texts that occur once, so these fields get names of their
    // own, and four-letter ones so that "../x" and "../y" fit exactly.
    m.bundles[0].name = "aa.x";
    m.BundleNameList = {"bb.y"};
    m.DependBundleNameList = {};
    m.assets[0].address = "Pictures/q.png";
    m.AssemblyAddresses = {"Modules/other.bytes"};
    const auto good = ManifestFormat::Write(m);
    // Offset of the asset count: sign, format text, flag, style, two texts, two empty-ish lists.
    const size_t assetCountAt = 4 + 2 + 5 + 1 + 4 + (2 + 14) + (2 + 5) + (2 + 2 + 4) + 2;
    // Guards the computed offset, which comes to 49. The count is little-endian, so its first byte
    // is 4 for the four assets; if the layout changes, this stops the test before it patches the
    // wrong bytes.
    ASSERT_EQ(good[assetCountAt], 4);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"bundle name ../x", Replace(good, "aa.x", "../x")});
    cases.push_back({"bundle name list ../y", Replace(good, "bb.y", "../y")});
    cases.push_back({"absolute address", Replace(good, "Pictures/q.png", "/ictures/q.png")});
    // Both texts have 14 characters, and the climbing part sits in the middle, so looking only at
    // the start of the address wouldn't catch it.
    cases.push_back({"climbing address", Replace(good, "Pictures/q.png", "Pictures/../qq")});
    cases.push_back({"module address with backslash", Replace(good, "Modules/other.bytes", "Modules\\other.bytes")});
    cases.push_back({"package name with underscore", Replace(good, "DefaultPackage", "Default_ackage")});
    cases.push_back({"wrong file sign", Replace(good, "VMNF", "VMNX")});
    cases.push_back({"other format version", Replace(good, "1.4.0", "1.5.0")});
    auto hugeAssets = good;
    // The largest 32-bit count, which would overflow a 32-bit product of count and entry size.
    PutU32(hugeAssets, assetCountAt, 0xffffffffu);
    cases.push_back({"asset count 2^32-1", hugeAssets});
    auto moreAssets = good;
    // A plausible count without any overflow, which still needs more bytes than the file has left.
    PutU32(moreAssets, assetCountAt, 5000);
    cases.push_back({"asset count past the remaining bytes", moreAssets});
    auto badIndex = good;
    // The first asset starts after the four-byte count, at 53. Two bytes of length, 14 of address
    // and one of kind put its bundle index at 70. The value 7 is refused because there are just
    // two bundles.
    PutU32(badIndex, assetCountAt + 4 + 2 + 14 + 1, 7);
    cases.push_back({"bundle index out of range", badIndex});
    auto badKind = good;
    // The kind byte sits right before the index, at 69.
    badKind[assetCountAt + 4 + 2 + 14] = 9;
    cases.push_back({"unknown kind", badKind});
    auto trailing = good;
    // A reader that stops after the last field would miss this byte, so the end of the fields must
    // also be the end of the input.
    trailing.push_back(0);
    cases.push_back({"trailing byte", trailing});
    cases.push_back({"empty", {}});

    for (const auto& c : cases) {
        auto read = ManifestFormat::Read(c.bytes);
        EXPECT_FALSE(read) << c.what;
        EXPECT_FALSE(read.Error().empty()) << c.what;
    }
}

TEST(AssetManifest, WriterRefusesWhatTheReaderWouldRefuse) {
    struct Case {
        const char* what;
        // Each change breaks one rule of an otherwise valid manifest. 65536 names are one more
        // than a 16-bit count can hold, index 2 is one past the two bundles, the CRC text is in
        // capitals, and the version has an underscore.
        std::function<void(PackageManifest&)> change;
    } cases[] = {
        {"too many names", [](PackageManifest& m) { m.BundleNameList.assign(65536, "a"); }},
        {"unsafe bundle", [](PackageManifest& m) { m.bundles[0].name = "../x"; }},
        {"duplicate bundle", [](PackageManifest& m) { m.bundles[1].name = m.bundles[0].name; }},
        {"duplicate address", [](PackageManifest& m) { m.assets[1].address = m.assets[0].address; }},
        {"bad crc text", [](PackageManifest& m) { m.bundles[0].crc = "CBF43926"; }},
        {"too many tags", [](PackageManifest& m) { m.bundles[0].tags.assign(65, "t"); }},
        {"index out of range", [](PackageManifest& m) { m.assets[0].bundle = 2; }},
        {"unsafe version", [](PackageManifest& m) { m.packageVersion = "1_0"; }},
    };
    for (const auto& c : cases) {
        // A fresh sample for each case, so that one change can't hide behind an earlier one.
        PackageManifest m = SampleManifest();
        c.change(m);
        EXPECT_THROW(ManifestFormat::Write(m), std::invalid_argument) << c.what;
    }
}

TEST(AssetBundle, RoundTripAndHeader) {
    // Includes the byte values 0 and 255 and an entry without data, whose length field is zero but
    // which must still come back in its place.
    std::vector<BundleEntry> entries = {
        {"Pictures/a.png", EntryKind::RawFile, {0, 1, 2, 255}},
        {"_DataConfigs/AppInitDataConfigs.asset", EntryKind::Asset, Bytes(R"({"type":"T","fields":{}})")},
        {"Scenes/Start.scene", EntryKind::Scene, Bytes(R"({"objects":[]})")},
        {"empty.bin", EntryKind::RawFile, {}},
    };
    auto bytes = BundleFormat::Write(entries);
    ASSERT_GE(bytes.size(), BundleFormat::kDataOffset);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VORNBNDL");
    auto back = BundleFormat::Read(bytes);
    ASSERT_TRUE(back) << back.Error();
    EXPECT_EQ(*back, entries);
    EXPECT_THROW(BundleFormat::Write({{"../x", EntryKind::RawFile, {}}}), std::invalid_argument);
    // Addresses must be unique whatever the kind; the two entries differ in kind and are refused
    // all the same.
    EXPECT_THROW(BundleFormat::Write({{"a", EntryKind::RawFile, {}}, {"a", EntryKind::Asset, {}}}), std::invalid_argument);
}

namespace {

struct HostileBundle {
    std::string what;
    std::vector<uint8_t> bytes;
};

// A good bundle of two entries cut at every length, then damaged in each field.
std::vector<HostileBundle> HostileBundles(const std::vector<uint8_t>& good) {
    // The first entry begins here with its kind byte, followed by a two-byte address length, the
    // four characters of "aa.x" and an eight-byte data length. That puts the data length at first
    // + 7.
    const size_t first = BundleFormat::kDataOffset;
    std::vector<HostileBundle> cases;
    // Each cut gets its length in the label, so a failure tells where the reader went wrong.
    for (size_t n = 0; n < good.size(); ++n) cases.push_back({"cut at " + std::to_string(n), {good.begin(), good.begin() + n}});
    cases.push_back({"address ../x", Replace(good, "aa.x", "../x")});
    cases.push_back({"absolute address", Replace(good, "b/c", "/bc")});
    {
        // The writer refuses equal addresses, so the pair is written as "abc" and "abd" and made
        // equal afterwards.
        auto dup = BundleFormat::Write({{"abc", EntryKind::RawFile, {}}, {"abd", EntryKind::RawFile, {}}});
        cases.push_back({"duplicate address", Replace(dup, "abd", "abc")});
    }
    auto v = good;
    // The fixed header fields patched here are the version at 8, the entry count at 12 and the
    // eight-byte body size at 16.
    PutU32(v, 8, 2);
    cases.push_back({"format version 2", v});
    auto count = good;
    PutU32(count, 12, 0xffffffffu);
    cases.push_back({"entry count 2^32-1", count});
    auto count3 = good;
    // The good bundle has two entries, so a third would have to start exactly at the end of the
    // data.
    PutU32(count3, 12, 3);
    cases.push_back({"one entry more than present", count3});
    auto body = good;
    PutU64(body, 16, UINT64_MAX);
    cases.push_back({"body size 2^64-1", body});
    auto reserved = good;
    reserved[30] = 1;
    cases.push_back({"reserved byte set", reserved});
    auto length = good;
    // Adding this length to any offset above zero wraps around in 64 bits, so a bounds check
    // written as a plain sum would let it pass.
    PutU64(length, first + 1 + 2 + 4, UINT64_MAX);
    cases.push_back({"entry length 2^64-1", length});
    auto length2 = good;
    // No wrap here: the length is an ordinary number that simply exceeds the few bytes that
    // remain.
    PutU64(length2, first + 1 + 2 + 4, 1000);
    cases.push_back({"entry length past the end", length2});
    auto kind = good;
    kind[first] = 3;
    cases.push_back({"unknown kind", kind});
    auto trailing = good;
    trailing.push_back(0);
    cases.push_back({"trailing byte", trailing});
    return cases;
}

const std::vector<uint8_t>& GoodBundle() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. It is kept tiny because the damage list holds one copy for every possible cut.
    static const auto good =
        BundleFormat::Write({{"aa.x", EntryKind::RawFile, {1, 2, 3}}, {"b/c", EntryKind::Scene, Bytes("{}")}});
    return good;
}

}  // namespace

TEST(AssetBundle, HostileInputsAreRefused) {
    for (const auto& c : HostileBundles(GoodBundle())) {
        auto read = BundleFormat::Read(c.bytes);
        EXPECT_FALSE(read) << c.what;
        EXPECT_FALSE(read.Error().empty()) << c.what;
    }
}

// The index of a bundle read from a stream, without the entries' data, checks what Read checks
// and gives the same reason; its places hold the entries' bytes.
TEST(AssetBundle, IndexFromAStreamChecksWhatReadChecks) {
    auto cases = HostileBundles(GoodBundle());
    // Every damaged case leaves the loop early, so these two intact bundles are the ones that
    // reach the comparison of entries.
    cases.push_back({"good", GoodBundle()});
    cases.push_back({"no entries", BundleFormat::Write({})});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto readResult = BundleFormat::Read(c.bytes);
        // The result objects are kept in named variables because the error texts are held by
        // reference.
        bool readOk = readResult.Ok();
        const std::string& readError = readResult.Error();
        // After a prefix, so that places count from where the bundle starts.
        std::string prefix = "prefix";
        // The bundle starts at position 6 of this stream. Places that counted from the start of
        // the stream would be six bytes off when used on the bundle's own bytes below.
        std::istringstream in(prefix + std::string(c.bytes.begin(), c.bytes.end()));
        in.seekg(static_cast<std::streamoff>(prefix.size()));
        // The bundle's size is handed over separately, so the index can be held to it rather than
        // to the end of the stream.
        auto indexResult = BundleFormat::Index(in, c.bytes.size());
        bool indexOk = indexResult.Ok();
        const std::string& indexError = indexResult.Error();
        EXPECT_EQ(indexOk, readOk);
        // Compares the reasons too, which are expected to be equal even when both calls succeed.
        EXPECT_EQ(indexError, readError);
        if (!readOk || !indexOk) continue;
        const std::vector<BundleEntry>& read = *readResult;
        const std::vector<BundleIndexEntry>& index = *indexResult;
        ASSERT_EQ(index.size(), read.size());
        for (size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(index[i].address, read[i].address);
            EXPECT_EQ(index[i].kind, read[i].kind);
            // Checked before the iterators are formed, since a range beyond the vector would be
            // undefined behaviour.
            ASSERT_LE(index[i].offset + index[i].length, c.bytes.size());
            EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin() + static_cast<std::ptrdiff_t>(index[i].offset),
                                           c.bytes.begin() + static_cast<std::ptrdiff_t>(index[i].offset + index[i].length)),
                      read[i].bytes);
        }
    }
}

TEST(AssetIntegrity, CheckBundleAgainstManifestEntry) {
    VornTest::TempDir dir;
    auto bytes = BundleFormat::Write({{"a", EntryKind::RawFile, std::vector<uint8_t>(5000, 7)}});
    ManifestBundle entry = BundleEntryFor("a.bundle", bytes, {});
    EXPECT_TRUE(CheckBundle(bytes, entry).Ok());
    auto tampered = bytes;
    // One flipped bit leaves the size right, and CRC-32 detects every single-bit change, so the
    // reason must name the CRC.
    tampered[100] ^= 1;
    EXPECT_NE(CheckBundle(tampered, entry).Error().find("CRC-32"), std::string::npos);
    auto shorter = bytes;
    shorter.pop_back();
    // The CRC is wrong here as well, yet the reason names the size.
    EXPECT_NE(CheckBundle(shorter, entry).Error().find("size"), std::string::npos);
    ManifestBundle wrongSha = entry;
    // Here the expected digest is altered instead of the data, so size and CRC still match and
    // only the SHA-256 comparison can object.
    wrongSha.sha256[0] ^= 1;
    EXPECT_NE(CheckBundle(bytes, wrongSha).Error().find("SHA-256"), std::string::npos);

    fs::path file = dir.Path() / "a.bundle";
    WriteFileAtomic(file, bytes);
    EXPECT_TRUE(CheckBundleFile(file, entry).Ok());
    WriteFileAtomic(file, tampered);
    EXPECT_FALSE(CheckBundleFile(file, entry).Error().empty());
    // A file that can't be found is reported through the result, like a damaged one, and not by an
    // exception.
    EXPECT_FALSE(CheckBundleFile(dir.Path() / "missing", entry).Error().empty());
}

TEST(AssetSignature, SignAndVerifyWithPemAndHexKeys) {
    auto keys = Signature::GenerateKeyPair();
    auto other = Signature::GenerateKeyPair();
    auto msg = Bytes("manifest bytes");
    auto sig = Signature::Sign(keys.privatePem, msg);
    EXPECT_TRUE(Signature::Verify(keys.publicPem, msg, sig));
    // Verify takes the public key as PEM or as hex text, and white space around the hex form is
    // ignored.
    EXPECT_TRUE(Signature::Verify(keys.publicHex, msg, sig));
    EXPECT_TRUE(Signature::Verify("  " + keys.publicHex + "\n", msg, sig));
    EXPECT_EQ(Signature::PublicKeyHex(keys.publicPem), keys.publicHex);

    auto flipped = sig;
    flipped[10] ^= 0x20;
    auto otherMsg = Bytes("manifest bytez");
    EXPECT_FALSE(Signature::Verify(keys.publicPem, msg, flipped));
    EXPECT_FALSE(Signature::Verify(keys.publicPem, otherMsg, sig));
    EXPECT_FALSE(Signature::Verify(other.publicPem, msg, sig));
    // A signature of the wrong length, an unreadable key and non-hex text all give plain false, so
    // a caller needs no exception handling around Verify.
    EXPECT_FALSE(Signature::Verify(keys.publicPem, msg, std::span(sig.data(), 63)));
    EXPECT_FALSE(Signature::Verify("not a key", msg, sig));
    EXPECT_FALSE(Signature::Verify(std::string(64, 'z'), msg, sig));
    EXPECT_FALSE(Signature::PublicKeyHex("not a key"));
    EXPECT_THROW(Signature::Sign("not a key", msg), std::invalid_argument);
    // Signing throws instead, even for a well-formed PEM when it holds just the public half.
    EXPECT_THROW(Signature::Sign(keys.publicPem, msg), std::invalid_argument);
}

TEST(AssetVersionRecord, JsonFormAndRefusals) {
    PackageVersionRecord r{"1a2b3c4d", 1234, 1};
    // The text form is exact: fixed field order and no white space.
    EXPECT_EQ(r.ToJson(), R"({"crc":"1a2b3c4d","size":1234,"version":1})");
    EXPECT_EQ(PackageVersionRecord::Parse(r.ToJson()), r);
    // Besides broken JSON, the list probes the ranges: 4294967296 is 2^32, one more than 32 bits
    // hold, and 18446744073709551615 is 2^64-1, too large for a signed 64-bit size. The crc
    // becomes part of a file name, so "../x" and "a_b" are refused too.
    const char* bad[] = {
        "", "null", "[]", "{", R"({"size":1,"version":1})", R"({"crc":"../x","size":1,"version":1})",
        R"({"crc":"a_b","size":1,"version":1})", R"({"crc":"ab","size":-1,"version":1})",
        R"({"crc":"ab","size":1.5,"version":1})", R"({"crc":"ab","size":1,"version":4294967296})",
        R"({"crc":"ab","size":18446744073709551615,"version":1})", R"({"crc":7,"size":1,"version":1})",
    };
    for (const char* text : bad) {
        auto parsed = PackageVersionRecord::Parse(text);
        EXPECT_FALSE(parsed) << text;
        EXPECT_FALSE(parsed.Error().empty()) << text;
    }
    // Only white space may follow the object; a NUL byte is content like any other.
    const std::string nul(1, '\0');
    // A parser that takes the text as a C string would stop at the NUL and accept both, the second
    // hiding a whole other record behind it.
    for (const std::string& text : {r.ToJson() + nul, r.ToJson() + nul + R"({"crc":"ff","size":2,"version":2})"}) {
        auto parsed = PackageVersionRecord::Parse(text);
        EXPECT_FALSE(parsed) << ::testing::PrintToString(text);
        EXPECT_FALSE(parsed.Error().empty());
    }
    EXPECT_EQ(PackageVersionRecord::Parse(r.ToJson() + " \n"), r);
}

TEST(AssetSceneDescription, RoundTripAndRefusals) {
    SceneDescription s;
    // The fourth value is the parent's index in the objects list: -1 marks a root, and the child's
    // 0 points at "Root".
    s.objects.push_back({"Root", "Untagged", true, -1, {{"StageLogic", {{"speed", 2}, {"name", "x"}}}}});
    s.objects.push_back({"Child", "Player", false, 0, {}});
    auto back = SceneDescription::Parse(s.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    // Only the name is required; tag and active state take defaults when left out.
    auto minimal = SceneDescription::Parse(R"({"objects":[{"name":"A"}]})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->objects[0].tag, "Untagged");
    EXPECT_TRUE(minimal->objects[0].active);
    // Among these, an object at index 0 with parent 0 would be its own parent, -2 is below the
    // root marker, and an active state of 1 is a number where a boolean is needed.
    const char* bad[] = {
        "x", R"({"objects":{}})", R"({"objects":[{"name":"A","parent":0}]})",
        R"({"objects":[{"name":"A","parent":-2}]})", R"({"objects":[{"name":"A","active":1}]})",
        R"({"objects":[{"name":"A","components":[{"fields":{}}]}]})",
        R"({"objects":[{"name":"A","components":[{"type":"T","fields":[]}]}]})", R"({"objects":[{}]})",
    };
    for (const char* text : bad) EXPECT_FALSE(SceneDescription::Parse(text)) << text;
    const std::string nul(1, '\0');
    EXPECT_FALSE(SceneDescription::Parse(s.ToJson() + nul)) << "a NUL byte after the object is content";
    EXPECT_FALSE(SceneDescription::Parse(s.ToJson() + nul + R"({"objects":[]})"));

    AssetRecord rec{"AppInitDataConfigs", {{"StartSceneAddress", "Scenes/Start.scene"}, {"AotDllList", {"a"}}}};
    EXPECT_EQ(AssetRecord::Parse(rec.ToJson()), rec);
    // An asset record needs a type that isn't empty, and the fields object must be present even
    // when it has nothing in it.
    EXPECT_FALSE(AssetRecord::Parse(R"({"type":"","fields":{}})"));
    EXPECT_FALSE(AssetRecord::Parse(rec.ToJson() + nul + "x"));
    EXPECT_FALSE(AssetRecord::Parse(R"({"type":"T"})"));
}

namespace {

// A small signed package with its own key pair, from which tests write folders and make damaged
// variants.
struct Tree {
    Signature::KeyPair keys = Signature::GenerateKeyPair();
    PackageTree::Contents contents;

    Tree() {
        auto b0 = BundleFormat::Write({{"Pictures/a.png", EntryKind::RawFile, {1, 2, 3}}});
        auto b1 = BundleFormat::Write({{"Scenes/Start.scene", EntryKind::Scene, Bytes(R"({"objects":[]})")}});
        PackageManifest m;
        m.packageName = "DefaultPackage";
        m.packageVersion = "1.0.0";
        m.assets = {{"Pictures/a.png", EntryKind::RawFile, 0}, {"Scenes/Start.scene", EntryKind::Scene, 1}};
        // The entries are computed from the same bytes that go into the contents below. "aa.x" has
        // four characters and occurs once in this manifest, so it can later be replaced by "../x".
        m.bundles = {BundleEntryFor("aa.x", b0, {"buildin"}), BundleEntryFor("scenes.bundle", b1, {"buildin"})};
        contents.package = "DefaultPackage";
        contents.versions = {"1.0.0"};
        contents.manifest = ManifestFormat::Write(m);
        // Signed last, over the finished manifest bytes; any later change to the manifest needs a
        // new signature through Sign.
        contents.signature = Sign(contents.manifest);
        contents.bundles = {{"aa.x", b0}, {"scenes.bundle", b1}};
    }
    std::vector<uint8_t> Sign(const std::vector<uint8_t>& manifest) const {
        auto s = Signature::Sign(keys.privatePem, manifest);
        return {s.begin(), s.end()};
    }
};

}  // namespace

TEST(AssetPackageTree, WriteThenVerifyAndRefuseTampering) {
    VornTest::TempDir dir;
    Tree t;
    PackageTree::Write(dir.Path(), t.contents);
    std::string crc = Crc32Text(t.contents.manifest);
    EXPECT_TRUE(fs::exists(dir.Path() / ("DefaultPackage_" + crc + ".manifest")));
    EXPECT_TRUE(fs::exists(dir.Path() / ("DefaultPackage_" + crc + ".manifest.sig")));
    // Files are written under a temporary name first, and none of those names may be left behind.
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().string().find(".tmp."), std::string::npos) << e.path();

    auto ok = PackageTree::Verify(dir.Path(), "DefaultPackage", "1.0.0", t.keys.publicHex);
    // The first problem is looked up only when there is one, as the message is also built from an
    // empty list.
    EXPECT_TRUE(ok.Ok()) << (ok.problems.empty() ? "" : ok.problems[0]);
    EXPECT_EQ(ok.manifest.bundles.size(), 2u);

    // Another key: refused before the manifest is parsed.
    auto other = Signature::GenerateKeyPair();
    EXPECT_FALSE(PackageTree::Verify(dir.Path(), "DefaultPackage", "1.0.0", other.publicPem).Ok());
    // A record for an unknown version, a missing record.
    EXPECT_FALSE(PackageTree::Verify(dir.Path(), "DefaultPackage", "9.9.9", t.keys.publicHex).Ok());

    // One byte of a bundle changed.
    std::vector<uint8_t> bundle;
    ASSERT_TRUE(ReadFileBytes(dir.Path() / "aa.x", bundle));
    // The size stays the same, so the digests have to reveal the change.
    bundle.back() ^= 1;
    WriteFileAtomic(dir.Path() / "aa.x", bundle);
    auto rep = PackageTree::Verify(dir.Path(), "DefaultPackage", "1.0.0", t.keys.publicHex);
    // Exactly one problem: the untouched bundle must not be reported, and the check also makes the
    // access to the first problem valid.
    ASSERT_EQ(rep.problems.size(), 1u);
    EXPECT_NE(rep.problems[0].find("aa.x"), std::string::npos);
}

TEST(AssetPackageTree, BadSignatureAndUnsafeNamesAreRefused) {
    VornTest::TempDir dir;
    Tree t;
    auto sig = t.contents.signature;
    sig[0] ^= 1;
    PackageTree::Contents badSig = t.contents;
    badSig.signature = sig;
    // Writing doesn't object to the bad signature; it is Verify that has to find it.
    PackageTree::Write(dir.Path() / "sig", badSig);
    auto rep = PackageTree::Verify(dir.Path() / "sig", "DefaultPackage", "1.0.0", t.keys.publicHex);
    ASSERT_FALSE(rep.Ok());
    EXPECT_NE(rep.problems[0].find("bad signature"), std::string::npos);

    // A correctly signed manifest that names the bundle "../x" is still refused.
    PackageTree::Contents climbing = t.contents;
    climbing.manifest = Replace(t.contents.manifest, "aa.x", "../x");
    // Signed again with the real key, so the signature check passes and the name itself must be
    // what stops the manifest.
    climbing.signature = t.Sign(climbing.manifest);
    EXPECT_THROW(PackageTree::Write(dir.Path() / "w", climbing), std::invalid_argument);
    fs::create_directories(dir.Path() / "up");
    // The writer won't produce the climbing tree, so a good one is written and the bad manifest,
    // its signature and a matching version record are put on top by hand.
    PackageTree::Write(dir.Path() / "up", t.contents);
    std::string crc = Crc32Text(climbing.manifest);
    WriteFileAtomic(dir.Path() / "up" / PackageTree::ManifestFileName("DefaultPackage", crc), climbing.manifest);
    WriteFileAtomic(dir.Path() / "up" / PackageTree::SignatureFileName("DefaultPackage", crc), climbing.signature);
    // CRC and size fit the planted manifest, which leads Verify past those checks to the bundle
    // names.
    PackageVersionRecord record{crc, static_cast<int64_t>(climbing.manifest.size()), 1};
    WriteFileAtomic(dir.Path() / "up" / "DefaultPackage_1.0.0.version", record.ToJson());
    rep = PackageTree::Verify(dir.Path() / "up", "DefaultPackage", "1.0.0", t.keys.publicHex);
    ASSERT_FALSE(rep.Ok());
    EXPECT_NE(rep.problems[0].find("unsafe bundle name"), std::string::npos) << rep.problems[0];

    // A version record whose crc climbs out of the folder.
    WriteFileAtomic(dir.Path() / "up" / "DefaultPackage_1.0.0.version", std::string(R"({"crc":"../x","size":1,"version":1})"));
    EXPECT_FALSE(PackageTree::Verify(dir.Path() / "up", "DefaultPackage", "1.0.0", t.keys.publicHex).Ok());

    // The name builders check their parts themselves, so a path can't leave the folder through a
    // version or a CRC.
    EXPECT_THROW(PackageTree::VersionRecordFileName("../x", "1"), std::invalid_argument);
    EXPECT_THROW(PackageTree::ManifestFileName("p", "../x"), std::invalid_argument);
    EXPECT_EQ(PackageTree::BuiltinFolder("/b", "P"), fs::path("/b/BuildinFiles/P"));
}

TEST(AssetPackageTree, AtomicWriteReplacesWholeFiles) {
    VornTest::TempDir dir;
    fs::path f = dir.Path() / "rec.version";
    WriteFileAtomic(f, std::string_view("first"));
    WriteFileAtomic(f, std::string_view("second"));
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadFileBytes(f, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "second");
    // The last argument limits the size: "second" has six bytes, so a limit of five makes the read
    // fail.
    EXPECT_FALSE(ReadFileBytes(f, got, 5));
    // Missing parent folders aren't created; the write throws.
    EXPECT_THROW(WriteFileAtomic(dir.Path() / "no" / "such" / "x", std::string_view("x")), std::runtime_error);
    size_t files = 0;
    for (auto it = fs::directory_iterator(dir.Path()); it != fs::directory_iterator(); ++it) ++files;
    // Two good writes and one failed one leave a single file, so neither a temporary file nor a
    // partial folder remains.
    EXPECT_EQ(files, 1u);
}

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "startup/AESEncrypt.h"
#include "startup/EncryptionSettings.h"
#include "support/FileContents.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using VornSys::Patch::Encryption::AESEncrypt;
using VornSys::Patch::Encryption::EncryptionSettings;
using VornSys::Patch::Encryption::MemoryStream;
using VornSys::Patch::Encryption::Stream;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

using VornTest::ReadFileBytes;

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Hex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

Bytes DefaultIV() {
    std::string text = EncryptionSettings::StrIV();
    unsigned char out[18];
    int n = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    EXPECT_EQ(n, 18);
    return Bytes(out, out + 16);
}

// Independent reference: AES-256-CBC/PKCS#7 with explicit key and IV bytes.
Bytes Reference(const Bytes& plain, const Bytes& key, const Bytes& iv) {
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(iv.size(), 16u);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(plain.size() + 16);
    int a = 0, b = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_EncryptUpdate(ctx, out.data(), &a, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + a, &b);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(a + b));
    return out;
}

Bytes Blanks(size_t n) { return Bytes(n, 0x20); }
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns at most one byte per read, like a slow pipe.
class TrickleStream : public Stream {
public:
    explicit TrickleStream(Bytes bytes) : inner_(std::move(bytes)) {}
    size_t Read(std::span<uint8_t> buffer) override { return inner_.Read(buffer.first(std::min<size_t>(1, buffer.size()))); }
    void Write(std::span<const uint8_t> bytes) override { inner_.Write(bytes); }
    uint64_t Position() const override { return inner_.Position(); }
    void Seek(uint64_t p) override { inner_.Seek(p); }
    uint64_t Length() const override { return inner_.Length(); }
    void SetLength(uint64_t n) override { inner_.SetLength(n); }

private:
    MemoryStream inner_;
};

Bytes Marked(const Bytes& plain, std::string_view key) {
    auto cipher = AESEncrypt::Encrypt(plain, key);
    EXPECT_TRUE(cipher.has_value());
    return Cat(ToBytes(AESEncrypt::AES_HEAD), *cipher);
}

constexpr std::string_view kKey = "RVFQek53bkRoSllZXzA5OA==";

}  // namespace

TEST(AESEncrypt, FileLengthsAndRoundTrip) {
    VornTest::TempDir dir;
    for (auto [n, fileSize] : std::vector<std::pair<size_t, size_t>>{{0, 26}, {15, 26}, {16, 42}, {17, 42}, {1048593, 1048618}}) {
        SCOPED_TRACE(n);
        Bytes plain = Pattern(n);
        WriteFileBytes(dir / "plain", plain);
        AESEncrypt::Encrypt(dir / "plain", dir / "enc", kKey);
        Bytes enc = ReadFileBytes(dir / "enc");
        ASSERT_EQ(enc.size(), fileSize);
        EXPECT_EQ(Bytes(enc.begin(), enc.begin() + 10), ToBytes("AESEncrypt"));
        EXPECT_EQ(AESEncrypt::DecryptFile(dir / "enc", kKey), plain);
        MemoryStream stream(enc);
        EXPECT_EQ(AESEncrypt::Decrypt(stream, kKey), plain);
    }
}

TEST(AESEncrypt, KeyAndIVFormation) {
    struct Row {
        std::string key;
        Bytes keyBytes;
        std::string iv;
        Bytes ivBytes;
    };
    Bytes x31(31, 'x');
    std::vector<Row> rows = {
        {"", Blanks(32), "", DefaultIV()},
        {"abc", Cat(ToBytes("abc"), Blanks(29)), "z", Cat(ToBytes("z"), Blanks(15))},
        {std::string(40, 'k'), Bytes(32, 'k'), std::string(20, 'v'), Bytes(16, 'v')},
        // Padding counts characters, the cut counts bytes.
        {"\xC3\xA9", Cat({0xC3, 0xA9}, Blanks(30)), "\xC3\xA9", Cat({0xC3, 0xA9}, Blanks(14))},
        {"\xF0\x9F\x98\x80", Cat({0xF0, 0x9F, 0x98, 0x80}, Blanks(28)), "0123456789abcde\xC3\xA9",
         Cat(ToBytes("0123456789abcde"), {0xC3})},
        {std::string(31, 'x') + "\xC3\xA9", Cat(x31, {0xC3}), " ", Blanks(16)},
        {"\xFF", Cat({0xEF, 0xBF, 0xBD}, Blanks(29)), "", DefaultIV()},
    };
    Bytes plain = Pattern(37);
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(row.keyBytes));
        auto cipher = AESEncrypt::Encrypt(plain, row.key, row.iv);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(*cipher, Reference(plain, row.keyBytes, row.ivBytes));
        EXPECT_EQ(AESEncrypt::Decrypt(*cipher, row.key, row.iv), plain);
    }
}

TEST(AESEncrypt, MatchesOpensslCommandLine) {
    VornTest::TempDir dir;
    Bytes plain = Pattern(1000);
    WriteFileBytes(dir / "plain", plain);
    AESEncrypt::Encrypt(dir / "plain", dir / "enc", kKey);
    Bytes enc = ReadFileBytes(dir / "enc");
    ASSERT_EQ(enc.size(), 10u + 1008u);
    WriteFileBytes(dir / "body", Bytes(enc.begin() + 10, enc.end()));

    std::string key = Hex(Cat(ToBytes(kKey), Blanks(8)));
    std::string iv = Hex(DefaultIV());
    std::string common = " -K " + key + " -iv " + iv;
    std::string enccmd = "openssl enc -aes-256-cbc" + common + " -in " + (dir / "plain") + " -out " + (dir / "ref");
    std::string deccmd = "openssl enc -d -aes-256-cbc" + common + " -in " + (dir / "body") + " -out " + (dir / "dec");
    ASSERT_EQ(std::system(enccmd.c_str()), 0);
    ASSERT_EQ(std::system(deccmd.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(dir / "ref"), Bytes(enc.begin() + 10, enc.end()));
    EXPECT_EQ(ReadFileBytes(dir / "dec"), plain);
}

TEST(AESEncrypt, WrongKeyAndDamagedInput) {
    Bytes plain = Pattern(100);
    auto cipher = *AESEncrypt::Encrypt(plain, kKey);
    // Trailing blanks up to 32 characters form the same key.
    EXPECT_EQ(AESEncrypt::Decrypt(cipher, std::string(kKey) + "      "), plain);
    EXPECT_NE(AESEncrypt::Decrypt(cipher, "RVFQek53bkRoSllZXzA5OB=="), std::optional<Bytes>(plain));
    EXPECT_EQ(AESEncrypt::Decrypt(Bytes(cipher.begin(), cipher.end() - 1), kKey), std::nullopt);
    EXPECT_EQ(AESEncrypt::Decrypt(Bytes{}, kKey), std::nullopt);
    // A wrong IV garbles only the first block; the padding still checks out.
    auto wrongIV = AESEncrypt::Decrypt(cipher, kKey, "other iv");
    ASSERT_TRUE(wrongIV.has_value());
    EXPECT_NE(Bytes(wrongIV->begin(), wrongIV->begin() + 16), Bytes(plain.begin(), plain.begin() + 16));
    EXPECT_EQ(Bytes(wrongIV->begin() + 16, wrongIV->end()), Bytes(plain.begin() + 16, plain.end()));

    // A marked stream is emptied even when it does not decrypt.
    MemoryStream stream(Marked(plain, "another key"));
    EXPECT_EQ(AESEncrypt::Decrypt(stream, kKey), std::nullopt);
    EXPECT_EQ(stream.Length(), 0u);
}

TEST(AESEncrypt, PiecewiseDecryptionGivesTheContentOnlyWhenThePaddingChecks) {
    Bytes plain = Pattern(600000);
    auto cipher = *AESEncrypt::Encrypt(plain, kKey);
    auto run = [](const Bytes& in, std::string_view key, Bytes& out, size_t& pieces, size_t& largest) {
        out.clear();
        pieces = largest = 0;
        return AESEncrypt::DecryptTo(in, key, [&](std::span<const uint8_t> piece) {
            out.insert(out.end(), piece.begin(), piece.end());
            ++pieces;
            largest = std::max(largest, piece.size());
            return true;
        });
    };
    Bytes out;
    size_t pieces = 0, largest = 0;
    ASSERT_TRUE(run(cipher, kKey, out, pieces, largest));
    EXPECT_EQ(out, plain);
    EXPECT_GE(pieces, 3u);
    EXPECT_LE(largest, 256u * 1024u);

    Bytes badPadding = cipher;
    badPadding[badPadding.size() - 17] ^= 0x80;  // flips the last plain byte, which is a padding byte
    Bytes lastBlock = cipher;
    lastBlock.back() ^= 0x01;
    struct Row {
        const char* name;
        Bytes in;
        std::string key;
    };
    const Row rows[] = {
        {"padding damaged", badPadding, std::string(kKey)},
        {"last block damaged", lastBlock, std::string(kKey)},
        {"another key", cipher, "RVFQek53bkRoSllZXzA5OB=="},
        {"cut by one byte", Bytes(cipher.begin(), cipher.end() - 1), std::string(kKey)},
        {"nothing", Bytes{}, std::string(kKey)},
    };
    // What was handed out before the answer may be the whole content (the padding block alone
    // was damaged): only the answer says whether it is.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(run(row.in, row.key, out, pieces, largest));
    }
    // A receiver that refuses a piece ends the decryption.
    size_t calls = 0;
    EXPECT_FALSE(AESEncrypt::DecryptTo(cipher, kKey, [&](std::span<const uint8_t>) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);
}

TEST(AESEncrypt, StreamsReturningOneBytePerRead) {
    Bytes plain = Pattern(333);
    TrickleStream marked(Marked(plain, kKey));
    EXPECT_EQ(AESEncrypt::Decrypt(marked, kKey), plain);
    EXPECT_EQ(marked.Length(), 0u);
    EXPECT_EQ(marked.Position(), 0u);

    for (Bytes content : {ToBytes("AESEncryp"), ToBytes("plain content, not marked"), Bytes{}}) {
        TrickleStream unmarked(content);
        EXPECT_EQ(AESEncrypt::Decrypt(unmarked, kKey), content);
        EXPECT_EQ(unmarked.Length(), content.size());
    }
}

TEST(AESEncrypt, FileEncryptEdgeCases) {
    VornTest::TempDir dir;
    VornTest::LogCapture log;
    // Missing source: nothing happens, an existing destination stays.
    WriteFileBytes(dir / "dest", ToBytes("keep"));
    AESEncrypt::Encrypt(dir / "missing", dir / "dest", kKey);
    EXPECT_EQ(ReadFileBytes(dir / "dest"), ToBytes("keep"));

    // Already encrypted source: nothing written, destination deleted.
    WriteFileBytes(dir / "enc", Marked(Pattern(5), kKey));
    AESEncrypt::Encrypt(dir / "enc", dir / "dest", kKey);
    EXPECT_FALSE(std::filesystem::exists(dir / "dest"));

    // A source shorter than the header is encrypted.
    WriteFileBytes(dir / "short", ToBytes("AES"));
    AESEncrypt::Encrypt(dir / "short", dir / "dest", kKey);
    EXPECT_EQ(AESEncrypt::DecryptFile(dir / "dest", kKey), ToBytes("AES"));
    EXPECT_TRUE(log.Errors().empty());

    // The same file under two names is refused and left alone.
    Bytes plain = Pattern(50);
    WriteFileBytes(dir / "same", plain);
    std::filesystem::create_symlink(dir / "same", dir / "alias");
    AESEncrypt::Encrypt(dir / "same", dir / "same", kKey);
    AESEncrypt::Encrypt(dir / "same", dir / "alias", kKey);
    AESEncrypt::Encrypt(dir / "same", dir / "./same", kKey);
    EXPECT_EQ(ReadFileBytes(dir / "same"), plain);
    EXPECT_TRUE(std::filesystem::exists(dir / "alias"));
    EXPECT_EQ(log.Errors().size(), 3u);

    // A destination in a missing folder is a logged failure; the folder is not made.
    AESEncrypt::Encrypt(dir / "short", dir / "nofolder/dest", kKey);
    EXPECT_FALSE(std::filesystem::exists(dir / "nofolder"));
    EXPECT_EQ(log.Errors().size(), 4u);
}

TEST(AESEncrypt, DecryptFileAnswers) {
    VornTest::TempDir dir;
    VornTest::LogCapture log;
    WriteFileBytes(dir / "plain", ToBytes("plain bytes that are long enough"));
    EXPECT_EQ(AESEncrypt::DecryptFile(dir / "plain", kKey), std::nullopt);
    EXPECT_EQ(AESEncrypt::DecryptFile(dir / "missing", kKey), std::nullopt);
    WriteFileBytes(dir / "bad", Marked(Pattern(20), "different"));
    EXPECT_EQ(AESEncrypt::DecryptFile(dir / "bad", kKey), std::nullopt);
    EXPECT_TRUE(log.Errors().empty());
}

TEST(EncryptionSettings, ValidatesAndDrivesTheDefaultIV) {
    EXPECT_TRUE(EncryptionSettings::IsValidModulePassword(EncryptionSettings::ModulePassword()));
    EXPECT_TRUE(EncryptionSettings::IsValidStrIV(EncryptionSettings::StrIV()));
    for (std::string_view bad : {"", "abcdefghijkl_12", "abcdefghijk1_123", "abcdefghijkl-123", "abcdefghijkl_12x"}) {
        EXPECT_THROW(EncryptionSettings::SetModulePassword(bad), std::invalid_argument) << bad;
    }
    // The last character carries two bits of the 16 bytes and four stray ones, which must be zero.
    for (std::string_view bad : {"", "AAAAAAAAAAAAAAAAAAAAAA=", "AAAAAAAAAAAAAAAAAAAAAB==", "AAAAAAAAAAAAAAAAAAAAAC==",
                                 "AAAAAAAAAAAAAAAAAAAAAE==", "AAAAAAAAAAAAAAAAAAAAAI==", "AAAAAAAAAAAAAAAAAAAAA/==",
                                 "AAAAAAAAAAAAAAAAAAAA*A=="}) {
        EXPECT_FALSE(EncryptionSettings::IsValidStrIV(bad)) << bad;
        EXPECT_THROW(EncryptionSettings::SetStrIV(bad), std::invalid_argument) << bad;
    }
    for (std::string_view good : {"AAAAAAAAAAAAAAAAAAAAAQ==", "AAAAAAAAAAAAAAAAAAAAAg==", "/////////////////////w=="}) {
        EXPECT_TRUE(EncryptionSettings::IsValidStrIV(good)) << good;
    }
    Bytes plain = Pattern(16);
    Bytes before = *AESEncrypt::Encrypt(plain, kKey);
    EncryptionSettings::SetStrIV("AAAAAAAAAAAAAAAAAAAAAA==");
    EXPECT_EQ(*AESEncrypt::Encrypt(plain, kKey), Reference(plain, Cat(ToBytes(kKey), Blanks(8)), Bytes(16, 0)));
    EncryptionSettings::SetModulePassword("abcdefghijkl_123");
    EXPECT_EQ(EncryptionSettings::ModulePassword(), "abcdefghijkl_123");
    EncryptionSettings::Reset();
    EXPECT_EQ(*AESEncrypt::Encrypt(plain, kKey), before);
}

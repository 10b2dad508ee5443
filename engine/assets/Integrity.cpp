/*
 * Computes CRC-32 and SHA-256 digests of byte spans, files and streams, and compares them with a
 * manifest's entry for a bundle. Each bundle check ends in Compare unless the size or a read fails
 * first: the span check digests memory, while the file check goes through DigestFile and
 * DigestStream in 64 KiB blocks. OpenSSL failures throw std::runtime_error, whereas unreadable
 * input and mismatches come back as nullopt or a Failure.
 */
#include "engine/assets/Integrity.h"

#include <libdeflate.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/assets/Manifest.h"

namespace Engine::Assets {
namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

MdCtx NewSha256() {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 unavailable");
    return ctx;
}

// Ends the hash: the context needs a new EVP_DigestInit_ex before it can take more data.
Sha256Digest Finish(EVP_MD_CTX* ctx) {
    Sha256Digest d{};
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx, d.data(), &n) != 1 || n != d.size()) throw std::runtime_error("SHA-256 failed");
    return d;
}

Failure SizeDiffers(uint64_t size, uint64_t expected) {
    return Failure{"size " + std::to_string(size) + " differs from " + std::to_string(expected)};
}

// Stops at the first difference, so the message names only that one. The CRC is compared as text,
// which needs e.crc in the same eight lower-case digits that Crc32Text gives.
Result<void> Compare(uint64_t size, const std::string& crc, const Sha256Digest& sha, const ManifestBundle& e) {
    if (size != e.size) return SizeDiffers(size, e.size);
    if (crc != e.crc) return Failure{"CRC-32 " + crc + " differs from " + e.crc};
    if (CRYPTO_memcmp(sha.data(), e.sha256.data(), sha.size()) != 0) return Failure{"SHA-256 differs"};
    return {};
}

}  // namespace

std::string Crc32Text(uint32_t crc) {
    static const char* hex = "0123456789abcdef";
    std::string s(8, '0');
    // Fills from the last digit backwards, lowest four bits first. Unused places keep their zeros,
    // so 0x1af becomes "000001af".
    for (int i = 7; i >= 0; --i) {
        s[static_cast<size_t>(i)] = hex[crc & 0xf];
        crc >>= 4;
    }
    return s;
}

std::string Crc32Text(std::span<const uint8_t> bytes) {
    return Crc32Text(static_cast<uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size())));
}

Sha256Digest Sha256(std::span<const uint8_t> bytes) {
    MdCtx ctx = NewSha256();
    if (EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
    return Finish(ctx.get());
}

std::string HexText(std::span<const uint8_t> bytes) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 0xf]);
    }
    return s;
}

std::optional<FileDigest> DigestFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return DigestStream(in);
}

std::optional<FileDigest> DigestStream(std::istream& in) {
    MdCtx ctx = NewSha256();
    std::vector<char> buf(1 << 16);
    uint32_t crc = 0;
    FileDigest d;
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::streamsize got = in.gcount();
        if (got <= 0) break;
        size_t n = static_cast<size_t>(got);
        // Continues from the previous block's CRC, so the block size does not change the result.
        crc = static_cast<uint32_t>(libdeflate_crc32(crc, buf.data(), n));
        if (EVP_DigestUpdate(ctx.get(), buf.data(), n) != 1) throw std::runtime_error("SHA-256 failed");
        d.size += n;
    }
    // The short read at the end sets eofbit and failbit, and its bytes have been counted by then;
    // only badbit is treated as a read error.
    if (in.bad()) return std::nullopt;
    d.crc = Crc32Text(crc);
    d.sha256 = Finish(ctx.get());
    return d;
}

Result<void> CheckBundle(std::span<const uint8_t> bytes, const ManifestBundle& expected) {
    // Saves hashing bytes of the wrong length; Compare would give the same failure.
    if (bytes.size() != expected.size) return SizeDiffers(bytes.size(), expected.size);
    return Compare(bytes.size(), Crc32Text(bytes), Sha256(bytes), expected);
}

Result<void> CheckBundleFile(const std::filesystem::path& path, const ManifestBundle& expected) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return Failure{"cannot read " + path.string()};
    // Cheap refusal before hashing a file of the wrong size.
    if (size != expected.size) return SizeDiffers(size, expected.size);
    auto d = DigestFile(path);
    if (!d) return Failure{"cannot read " + path.string()};
    // The size is compared again because the file may have changed between file_size and the read.
    return Compare(d->size, d->crc, d->sha256, expected);
}

Result<void> CheckBundleDigest(const FileDigest& digest, const ManifestBundle& expected) {
    return Compare(digest.size, digest.crc, digest.sha256, expected);
}

}  // namespace Engine::Assets

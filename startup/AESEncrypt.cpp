#include "startup/AESEncrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/WipeOnExit.h"
#include "framework/StreamTools.h"
#include "framework/TextDecoding.h"
#include "startup/EncryptionSettings.h"

namespace VornSys::Patch::Encryption {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kIVSize = 16;
constexpr size_t kBlock = 16;
constexpr size_t kChunk = 1048576;
// Plain text handed out at a time by the piece form: small enough to stay in the cache.
constexpr size_t kPiece = 256 * 1024;
// Lengths of the format are 32-bit signed values.
constexpr uint64_t kMaxLength = 0x7FFFFFFF;
// The largest plain file the format holds, and the largest module file (header and ciphertext).
// Files are read one byte past these, enough to tell one too large without reading it whole.
constexpr size_t kMaxPlainFile = kMaxLength - AESEncrypt::AES_HEAD.size() - kBlock;
constexpr size_t kMaxModuleFile = AESEncrypt::AES_HEAD.size() + kMaxLength - kBlock;

// Key and IV bytes; wiped when it goes out of scope.
struct KeyMaterial {
    std::array<uint8_t, kKeySize> key{};
    std::array<uint8_t, kIVSize> iv{};
    ~KeyMaterial() {
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
    }
};

// The text padded with blanks to `chars` UTF-16 units, UTF-8 encoded, cut at out.size() bytes.
// Every unit takes at least one byte and chars == out.size(), so the output is always full.
void FormBytes(std::string_view text, size_t chars, std::span<uint8_t> out) {
    // Invalid bytes become U+FFFD, so what is walked below is well-formed UTF-8.
    std::string clean = VornSys::Tools::TextDecoding::CleanUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Engine::WipeOnExit wipe(clean);
    size_t written = 0;
    size_t units = 0;
    for (size_t i = 0; i < clean.size() && written < out.size();) {
        auto lead = static_cast<uint8_t>(clean[i]);
        size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        for (size_t k = 0; k < len && written < out.size(); ++k) out[written++] = static_cast<uint8_t>(clean[i + k]);
        units += len == 4 ? 2 : 1;
        i += len;
    }
    while (units < chars && written < out.size()) {
        out[written++] = 0x20;
        ++units;
    }
    if (written != out.size()) throw std::logic_error("key formation left bytes unset");
}

bool FormKeyMaterial(std::string_view key, std::string_view iv, KeyMaterial& km) {
    FormBytes(key, kKeySize, km.key);
    if (!iv.empty()) {
        FormBytes(iv, kIVSize, km.iv);
        return true;
    }
    std::string strIV = EncryptionSettings::StrIV();
    Engine::WipeOnExit wipeText(strIV);
    unsigned char decoded[18];
    int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(strIV.data()),
                            static_cast<int>(strIV.size()));
    bool ok = strIV.size() == 24 && n == 18;
    if (ok) std::memcpy(km.iv.data(), decoded, kIVSize);
    OPENSSL_cleanse(decoded, sizeof decoded);
    return ok;
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// AES-256-CBC/PKCS#7 set up for one pass; null when the key material cannot be formed.
Context MakeContext(bool encrypt, std::string_view key, std::string_view iv) {
    KeyMaterial km;
    if (!FormKeyMaterial(key, iv, km)) return nullptr;
    Context ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, km.key.data(), km.iv.data(), encrypt ? 1 : 0) != 1) {
        return nullptr;
    }
    return ctx;
}

// Feeds `in` through the context `chunk` bytes at a time. `room()` is where the output of the next
// step goes (room for chunk + one block), `took(n)` is told how many bytes were put there; the
// final block, where a decryption's padding check happens, comes last. False when the cipher or
// `took` refuses.
template <class Room, class Took>
bool Run(EVP_CIPHER_CTX* ctx, std::span<const uint8_t> in, size_t chunk, Room room, Took took) {
    for (size_t pos = 0; pos < in.size();) {
        size_t n = std::min(chunk, in.size() - pos);
        int outl = 0;
        if (EVP_CipherUpdate(ctx, room(), &outl, in.data() + pos, static_cast<int>(n)) != 1 || outl < 0) return false;
        if (!took(static_cast<size_t>(outl))) return false;
        pos += n;
    }
    int outl = 0;
    return EVP_CipherFinal_ex(ctx, room(), &outl) == 1 && outl >= 0 && took(static_cast<size_t>(outl));
}

// One pass fed in chunks of at most 1 MiB, its output after `prefix`. The output is sized once up
// front so no partial plain text is left behind in a freed block.
std::optional<std::vector<uint8_t>> Crypt(bool encrypt, std::span<const uint8_t> in, std::string_view key,
                                          std::string_view iv, std::string_view prefix = {}) {
    if (in.size() > kMaxLength - kBlock) return std::nullopt;
    Context ctx = MakeContext(encrypt, key, iv);
    if (!ctx) return std::nullopt;
    std::vector<uint8_t> out(prefix.size() + in.size() + kBlock);
    std::copy(prefix.begin(), prefix.end(), out.begin());
    size_t written = prefix.size();
    bool ok = Run(
        ctx.get(), in, kChunk, [&] { return out.data() + written; },
        [&](size_t n) {
            written += n;
            return true;
        });
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    if (written < out.size()) OPENSSL_cleanse(out.data() + written, out.size() - written);
    out.resize(written);
    return out;
}

// Reads until the buffer is full or the stream ends.
size_t ReadFull(Stream& stream, std::span<uint8_t> buffer) {
    size_t got = 0;
    while (got < buffer.size()) {
        size_t n = stream.Read(buffer.subspan(got));
        if (n == 0) break;
        got += std::min(n, buffer.size() - got);
    }
    return got;
}

bool IsHeader(std::span<const uint8_t> head) {
    return head.size() == AESEncrypt::AES_HEAD.size() &&
           std::memcmp(head.data(), AESEncrypt::AES_HEAD.data(), head.size()) == 0;
}

// Whether the file begins with the header; only its first bytes are read.
bool FileIsMarked(const std::string& path) {
    auto head = VornSys::Tools::StreamTools::ReadByteFile(path, AESEncrypt::AES_HEAD.size());
    return head && IsHeader(*head);
}

}  // namespace

std::string AESEncrypt::StrIV() { return EncryptionSettings::StrIV(); }

bool AESEncrypt::IsMarked(std::span<const uint8_t> bytes) {
    return bytes.size() >= AES_HEAD.size() && IsHeader(bytes.first(AES_HEAD.size()));
}

void AESEncrypt::Encrypt(const std::string& path, const std::string& destPath, std::string_view EncrptyKey) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    if (fs::exists(destPath, ec)) {
        std::error_code same;
        if (fs::equivalent(path, destPath, same)) {
            Engine::Log::Error("Encrypt Error! source and destination are the same file: " + destPath);
            return;
        }
        fs::remove(destPath);  // a failure here goes to the caller
    }
    try {
        if (FileIsMarked(path)) return;
        auto plain = VornSys::Tools::StreamTools::ReadByteFile(path, kMaxPlainFile + 1);
        if (!plain) throw std::runtime_error("cannot read " + path);
        Engine::WipeOnExit wipe(*plain);
        if (AESEncrypt::IsMarked(*plain)) return;  // marked meanwhile
        if (plain->size() > kMaxPlainFile) throw std::runtime_error("file too large: " + path);
        auto file = Crypt(true, *plain, EncrptyKey, {}, AES_HEAD);
        if (!file) throw std::runtime_error("encryption failed: " + path);
        // Written whole or not at all: a half-written destination would read as a damaged module.
        Engine::WriteFileAtomically(destPath, file->data(), file->size(), 0644, false);
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
    }
}

std::optional<std::vector<uint8_t>> AESEncrypt::Encrypt(std::span<const uint8_t> bytes, std::string_view key,
                                                        std::string_view iv) {
    return Crypt(true, bytes, key, iv);
}

std::optional<std::vector<uint8_t>> AESEncrypt::Decrypt(std::span<const uint8_t> bytes, std::string_view key,
                                                        std::string_view iv) {
    return Crypt(false, bytes, key, iv);
}

bool AESEncrypt::DecryptTo(std::span<const uint8_t> bytes, std::string_view key,
                           const std::function<bool(std::span<const uint8_t>)>& out) {
    if (bytes.size() > kMaxLength - kBlock) return false;
    Context ctx = MakeContext(false, key, {});
    if (!ctx) return false;
    std::vector<uint8_t> piece(kPiece + kBlock);
    Engine::WipeOnExit wipe(piece);
    return Run(
        ctx.get(), bytes, kPiece, [&] { return piece.data(); },
        [&](size_t n) { return n == 0 || out(std::span(piece).first(n)); });
}

std::optional<std::vector<uint8_t>> AESEncrypt::Decrypt(Stream& stream, std::string_view EncrptyKey) {
    std::array<uint8_t, 10> head{};
    size_t got = ReadFull(stream, head);
    bool marked = IsHeader(std::span(head).first(got));
    OPENSSL_cleanse(head.data(), head.size());
    uint64_t length = stream.Length();
    if (marked) {
        if (length > kMaxLength) return std::nullopt;
        uint64_t position = stream.Position();
        std::vector<uint8_t> rest(length > position ? static_cast<size_t>(length - position) : 0);
        rest.resize(ReadFull(stream, rest));
        stream.Seek(0);
        stream.SetLength(0);
        return Decrypt(rest, EncrptyKey, {});
    }
    if (length > kMaxLength) return std::nullopt;
    stream.Seek(0);
    std::vector<uint8_t> all(static_cast<size_t>(length));
    size_t n = ReadFull(stream, all);
    if (n < all.size()) {
        OPENSSL_cleanse(all.data() + n, all.size() - n);
        all.resize(n);
    }
    return all;
}

std::optional<std::vector<uint8_t>> AESEncrypt::DecryptFile(const std::string& path, std::string_view EncrptyKey) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    try {
        if (!FileIsMarked(path)) return std::nullopt;
        auto file = VornSys::Tools::StreamTools::ReadByteFile(path, kMaxModuleFile + 1);
        if (!file || !AESEncrypt::IsMarked(*file)) return std::nullopt;
        return Decrypt(std::span(*file).subspan(AES_HEAD.size()), EncrptyKey, {});
    } catch (const std::exception& e) {
        Engine::Log::Error("DecryptFile Error! " + path + ", " + e.what());
        return std::nullopt;
    }
}

}  // namespace VornSys::Patch::Encryption

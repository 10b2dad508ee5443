#include "startup/AESEncrypt.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/UniqueFd.h"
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

// Key and IV bytes; wiped when it goes out of scope.
struct KeyMaterial {
    std::array<uint8_t, kKeySize> key{};
    std::array<uint8_t, kIVSize> iv{};
    ~KeyMaterial() {
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
    }
};

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid.
size_t Utf8SequenceLength(std::string_view text, size_t i, uint32_t& cp) {
    auto b = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
    uint8_t c = b(0);
    size_t len;
    uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The text padded with blanks to `chars` UTF-16 units, UTF-8 encoded, cut at out.size() bytes.
// Every unit takes at least one byte and chars == out.size(), so the output is always full.
void FormBytes(std::string_view text, size_t chars, std::span<uint8_t> out) {
    size_t written = 0;
    size_t units = 0;
    auto put = [&](const uint8_t* bytes, size_t n) {
        for (size_t k = 0; k < n && written < out.size(); ++k) out[written++] = bytes[k];
    };
    static constexpr uint8_t kReplacement[3] = {0xEF, 0xBF, 0xBD};
    for (size_t i = 0; i < text.size() && written < out.size();) {
        uint32_t cp = 0;
        size_t len = Utf8SequenceLength(text, i, cp);
        if (len == 0) {
            put(kReplacement, 3);
            units += 1;
            i += 1;
        } else {
            put(reinterpret_cast<const uint8_t*>(text.data() + i), len);
            units += cp >= 0x10000 ? 2 : 1;
            i += len;
        }
    }
    static constexpr uint8_t kBlank = 0x20;
    while (units < chars && written < out.size()) {
        put(&kBlank, 1);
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
    unsigned char decoded[18];
    int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(strIV.data()),
                            static_cast<int>(strIV.size()));
    bool ok = strIV.size() == 24 && n == 18;
    if (ok) std::memcpy(km.iv.data(), decoded, kIVSize);
    OPENSSL_cleanse(decoded, sizeof decoded);
    OPENSSL_cleanse(strIV.data(), strIV.size());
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

// One pass fed in chunks of at most 1 MiB. The output is sized once up front so no partial plain
// text is left behind in a freed block.
std::optional<std::vector<uint8_t>> Crypt(bool encrypt, std::span<const uint8_t> in, std::string_view key,
                                          std::string_view iv) {
    if (in.size() > kMaxLength - kBlock) return std::nullopt;
    Context ctx = MakeContext(encrypt, key, iv);
    if (!ctx) return std::nullopt;
    std::vector<uint8_t> out(in.size() + kBlock);
    size_t written = 0;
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

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::system_category(), what);
}

using Fd = Engine::UniqueFd;

Fd OpenRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowErrno("open " + path);
    return Fd(fd);
}

// Reads until `buffer` is full or the file ends.
size_t ReadFullFd(int fd, std::span<uint8_t> buffer, const std::string& path) {
    size_t got = 0;
    while (got < buffer.size()) {
        ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("read " + path);
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// The rest of the file from the current offset. Sized from the file's length; should the file
// grow meanwhile, the buffer is grown by copy and the old block wiped.
std::vector<uint8_t> ReadRest(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowErrno("stat " + path);
    off_t pos = ::lseek(fd, 0, SEEK_CUR);
    if (pos < 0) ThrowErrno("seek " + path);
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxLength) {
        throw std::runtime_error("file too large: " + path);
    }
    size_t expected = st.st_size > pos ? static_cast<size_t>(st.st_size - pos) : 0;
    std::vector<uint8_t> data(expected + 1);
    size_t got = 0;
    for (;;) {
        got += ReadFullFd(fd, std::span(data).subspan(got), path);
        if (got < data.size()) break;
        if (data.size() > kMaxLength) {
            OPENSSL_cleanse(data.data(), data.size());
            throw std::runtime_error("file too large: " + path);
        }
        std::vector<uint8_t> grown(data.size() * 2);
        std::memcpy(grown.data(), data.data(), data.size());
        OPENSSL_cleanse(data.data(), data.size());
        data.swap(grown);
    }
    if (got < data.size()) OPENSSL_cleanse(data.data() + got, data.size() - got);
    data.resize(got);
    return data;
}

void WriteAllFd(int fd, std::span<const uint8_t> bytes, const std::string& path) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("write " + path);
        }
        done += static_cast<size_t>(n);
    }
}

struct WipeOnExit {
    std::vector<uint8_t>& bytes;
    ~WipeOnExit() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

}  // namespace

std::string AESEncrypt::StrIV() { return EncryptionSettings::StrIV(); }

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
    bool created = false;
    try {
        Fd src = OpenRead(path);
        std::array<uint8_t, 10> head{};
        bool marked = IsHeader(std::span(head).first(ReadFullFd(src.get(), head, path)));
        OPENSSL_cleanse(head.data(), head.size());
        if (marked) return;
        if (::lseek(src.get(), 0, SEEK_SET) != 0) ThrowErrno("seek " + path);
        std::vector<uint8_t> plain = ReadRest(src.get(), path);
        WipeOnExit wipe{plain};
        if (!src.Close()) ThrowErrno("close " + path);
        if (plain.size() > kMaxLength - AES_HEAD.size() - kBlock) throw std::runtime_error("file too large: " + path);
        auto cipher = Encrypt(plain, EncrptyKey, {});
        if (!cipher) throw std::runtime_error("encryption failed: " + path);
        int fd = ::open(destPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) ThrowErrno("create " + destPath);
        Fd dst(fd);
        created = true;
        WriteAllFd(dst.get(), std::span(reinterpret_cast<const uint8_t*>(AES_HEAD.data()), AES_HEAD.size()), destPath);
        WriteAllFd(dst.get(), *cipher, destPath);
        if (!dst.Close()) ThrowErrno("close " + destPath);
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
        // A half-written destination would read as a damaged module.
        if (created) fs::remove(destPath, ec);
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
    WipeOnExit wipe{piece};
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
        Fd fd = OpenRead(path);
        std::array<uint8_t, 10> head{};
        if (!IsHeader(std::span(head).first(ReadFullFd(fd.get(), head, path)))) return std::nullopt;
        std::vector<uint8_t> rest = ReadRest(fd.get(), path);
        return Decrypt(rest, EncrptyKey, {});
    } catch (const std::exception& e) {
        Engine::Log::Error("DecryptFile Error! " + path + ", " + e.what());
        return std::nullopt;
    }
}

}  // namespace VornSys::Patch::Encryption

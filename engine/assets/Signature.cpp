#include "engine/assets/Signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/assets/Integrity.h"

namespace Engine::Assets {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PemOf(EVP_PKEY* key, bool isPrivate) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio) throw std::runtime_error("BIO_new failed");
    int ok = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_PUBKEY(bio.get(), key);
    if (ok != 1) throw std::runtime_error("PEM write failed");
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

std::string RawPublicHex(EVP_PKEY* key) {
    std::array<uint8_t, 32> raw{};
    size_t n = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &n) != 1 || n != raw.size())
        throw std::runtime_error("raw public key unavailable");
    return HexText(raw);
}

Pkey LoadPublic(std::string_view text) {
    std::string t = Trim(text);
    if (t.size() == 64) {
        std::array<uint8_t, 32> raw{};
        for (size_t i = 0; i < raw.size(); ++i) {
            int hi = HexValue(t[2 * i]), lo = HexValue(t[2 * i + 1]);
            if (hi < 0 || lo < 0) return nullptr;
            raw[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()));
    }
    if (t.size() > 4096) return nullptr;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(t.data(), static_cast<int>(t.size())));
    if (!bio) return nullptr;
    Pkey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

}  // namespace

Signature::KeyPair Signature::GenerateKeyPair() {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw std::runtime_error("Ed25519 key generation failed");
    Pkey key(raw);
    return KeyPair{PemOf(key.get(), true), PemOf(key.get(), false), RawPublicHex(key.get())};
}

std::array<uint8_t, Signature::kSize> Signature::Sign(std::string_view privatePem, std::span<const uint8_t> message) {
    if (privatePem.size() > 4096) throw std::invalid_argument("private key too large");
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        ERR_clear_error();
        throw std::invalid_argument("not an Ed25519 private key");
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    std::array<uint8_t, kSize> sig{};
    size_t n = sig.size();
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), sig.data(), &n, message.data(), message.size()) != 1 || n != sig.size())
        throw std::runtime_error("Ed25519 signing failed");
    return sig;
}

bool Signature::Verify(std::string_view publicKey, std::span<const uint8_t> message, std::span<const uint8_t> signature) {
    if (signature.size() != kSize) return false;
    Pkey key = LoadPublic(publicKey);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(key ? EVP_MD_CTX_new() : nullptr);
    bool ok = md && EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
              EVP_DigestVerify(md.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
    // Leave no failure behind in the thread's error queue for the next OpenSSL user to find.
    if (!ok) ERR_clear_error();
    return ok;
}

std::optional<std::string> Signature::PublicKeyHex(std::string_view publicKey) {
    Pkey key = LoadPublic(publicKey);
    if (!key) {
        ERR_clear_error();
        return std::nullopt;
    }
    return RawPublicHex(key.get());
}

}  // namespace Engine::Assets

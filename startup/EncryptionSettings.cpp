#include "startup/EncryptionSettings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <mutex>
#include <stdexcept>

namespace VornSys::Patch::Encryption {
namespace {

constexpr std::string_view kDefaultPassword = "EQPzNwnDhJYY_098";
constexpr std::string_view kDefaultStrIV = "ryfKeKeDQvtnAlGjFCpqUg==";

struct State {
    std::mutex mutex;
    std::string password{kDefaultPassword};
    std::string strIV{kDefaultStrIV};
};

State& Current() {
    static State state;
    return state;
}

void Wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool EncryptionSettings::IsValidModulePassword(std::string_view password) {
    if (password.size() != 16 || password[12] != '_') return false;
    for (size_t i = 0; i < 12; ++i) {
        if (!IsAsciiLetter(password[i])) return false;
    }
    for (size_t i = 13; i < 16; ++i) {
        if (password[i] < '0' || password[i] > '9') return false;
    }
    return true;
}

bool EncryptionSettings::IsValidStrIV(std::string_view base64) {
    if (base64.size() != 24 || base64.substr(22) != "==") return false;
    for (char c : base64.substr(0, 22)) {
        bool ok = IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return false;
    }
    // 22 characters carry 132 bits; the last 4 must be zero for a canonical 16-byte text.
    unsigned char out[18];
    int n = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(base64.data()), 24);
    OPENSSL_cleanse(out, sizeof out);
    if (n != 18) return false;
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return (kAlphabet.find(base64[21]) & 0x0F) == 0;
}

std::string EncryptionSettings::ModulePassword() {
    auto& s = Current();
    std::lock_guard lock(s.mutex);
    return s.password;
}

void EncryptionSettings::SetModulePassword(std::string_view password) {
    if (!IsValidModulePassword(password)) {
        throw std::invalid_argument("module password must be 12 letters, '_' and 3 digits");
    }
    auto& s = Current();
    std::lock_guard lock(s.mutex);
    Wipe(s.password);
    s.password.assign(password);
}

std::string EncryptionSettings::StrIV() {
    auto& s = Current();
    std::lock_guard lock(s.mutex);
    return s.strIV;
}

void EncryptionSettings::SetStrIV(std::string_view base64) {
    if (!IsValidStrIV(base64)) {
        throw std::invalid_argument("default IV must be 24 Base64 characters that decode to 16 bytes");
    }
    auto& s = Current();
    std::lock_guard lock(s.mutex);
    Wipe(s.strIV);
    s.strIV.assign(base64);
}

void EncryptionSettings::Reset() {
    auto& s = Current();
    std::lock_guard lock(s.mutex);
    Wipe(s.password);
    Wipe(s.strIV);
    s.password.assign(kDefaultPassword);
    s.strIV.assign(kDefaultStrIV);
}

}  // namespace VornSys::Patch::Encryption

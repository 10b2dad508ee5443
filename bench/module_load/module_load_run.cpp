// The program side of module_load_peer.sh.
//   module_load_run encrypt SRC DST KEY   writes the encrypted module file
//   module_load_run keys KEY              prints the AES key and IV as hex (for openssl enc)
//   module_load_run load FILE KEY         reads the file, decrypts it as the package does and loads
//                                         it; prints seconds, peak and base resident sizes in KiB
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/modules/ModuleLoader.h"
#include "startup/AESEncrypt.h"
#include "startup/DecryptionServices.h"

namespace {

using VornSys::Patch::Encryption::AESEncrypt;

long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
    }
    return -1;
}

std::string Hex(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

int Keys(const std::string& key) {
    // Only plain ASCII keys here: the key bytes are the text padded with blanks to 32 bytes.
    if (key.size() > 32) return 2;
    for (unsigned char c : key)
        if (c >= 0x80) return 2;
    std::string padded = key + std::string(32 - key.size(), ' ');
    std::string iv64 = AESEncrypt::StrIV();
    unsigned char iv[18];
    if (EVP_DecodeBlock(iv, reinterpret_cast<const unsigned char*>(iv64.data()), static_cast<int>(iv64.size())) != 18)
        return 1;
    std::printf("%s %s\n", Hex(reinterpret_cast<const unsigned char*>(padded.data()), 32).c_str(), Hex(iv, 16).c_str());
    return 0;
}

int Load(const std::string& path, const std::string& key) {
    long base = StatusKiB("VmRSS");
    std::vector<uint8_t> raw;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return 1;
        in.seekg(0, std::ios::end);
        raw.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) return 1;
    }
    VornSys::Patch::Encryption::DecryptionServices services;
    auto start = std::chrono::steady_clock::now();
    auto plain = services.DecryptModule(raw, key);
    if (!plain) {
        std::fprintf(stderr, "module does not decrypt\n");
        return 1;
    }
    auto result = Engine::Modules::ModuleLoader::LoadFromMemory("BigModule", *plain);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.Ok()) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
        return 1;
    }
    std::printf("seconds=%.6f hwm_kib=%ld base_kib=%ld\n", seconds, StatusKiB("VmHWM"), base);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "encrypt" && argc == 5) {
        AESEncrypt::Encrypt(argv[2], argv[3], argv[4]);
        return 0;
    }
    if (mode == "keys" && argc == 3) return Keys(argv[2]);
    if (mode == "load" && argc == 4) return Load(argv[2], argv[3]);
    std::fprintf(stderr, "usage: module_load_run encrypt SRC DST KEY | keys KEY | load FILE KEY\n");
    return 2;
}

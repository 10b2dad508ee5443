// The program side of module_load_peer.sh.
//   module_load_run encrypt SRC DST KEY   writes the encrypted module file
//   module_load_run keys KEY              prints the AES key and IV as hex (for openssl enc)
//   module_load_run load FILE KEY         reads the file, decrypts it as the package does and loads
//                                         it; prints seconds, peak and base resident sizes in KiB
//   module_load_run dlopen FILE           the peer's load: dlopen of the plain module file and its
//                                         entry; prints seconds
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/modules/ModuleEntry.h"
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
    // The encrypted file in memory the cheapest way: mapped from the page cache, as openssl reads
    // it from there.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) return 1;
    size_t size = static_cast<size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return 1;
    std::span<const uint8_t> raw(static_cast<const uint8_t*>(mapped), size);
    VornSys::Patch::Encryption::DecryptionServices services;
    auto start = std::chrono::steady_clock::now();
    auto result = Engine::Modules::ModuleLoader::LoadFromSource(
        "BigModule", [&](Engine::Modules::ModuleImageSink& sink) { return services.DecryptModuleInto(raw, key, sink); });
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.Ok()) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
        return 1;
    }
    std::printf("seconds=%.6f hwm_kib=%ld base_kib=%ld\n", seconds, StatusKiB("VmHWM"), base);
    return 0;
}

int Dlopen(const std::string& path) {
    auto start = std::chrono::steady_clock::now();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<Engine::Modules::ModuleEntryFn>(dlsym(handle, VORN_MODULE_ENTRY_NAME));
    if (!entry || entry() != 0) {
        std::fprintf(stderr, "no working " VORN_MODULE_ENTRY_NAME "\n");
        return 1;
    }
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seconds=%.6f\n", seconds);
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
    if (mode == "dlopen" && argc == 3) return Dlopen(argv[2]);
    std::fprintf(stderr, "usage: module_load_run encrypt SRC DST KEY | keys KEY | load FILE KEY | dlopen FILE\n");
    return 2;
}

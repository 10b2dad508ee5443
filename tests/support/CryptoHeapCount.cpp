#include "support/CryptoHeapCount.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace VornTest {
namespace {

std::atomic<std::size_t> g_live{0};
bool g_counting = false;

// Each block carries its size in front, keeping malloc's alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedMalloc(std::size_t n, const char*, int) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    g_live += n;
    return p + kHeader;
}

void* CountedRealloc(void* block, std::size_t n, const char* file, int line) {
    if (!block) return CountedMalloc(n, file, line);
    auto* p = static_cast<unsigned char*>(block) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, p, sizeof old);
    auto* q = static_cast<unsigned char*>(std::realloc(p, n + kHeader));
    if (!q) return nullptr;
    std::memcpy(q, &n, sizeof n);
    g_live += n;
    g_live -= old;
    return q + kHeader;
}

void CountedFree(void* block, const char*, int) {
    if (!block) return;
    auto* p = static_cast<unsigned char*>(block) - kHeader;
    std::size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    g_live -= n;
    std::free(p);
}

// The C library may not have set up its own environment yet: the loader hands it over here.
void InstallCounting(int, char**, char** environment) {
    const char* name = CryptoHeapCount::kEnvironment;
    const std::size_t n = std::strlen(name);
    bool on = false;
    for (char** e = environment; e && *e; ++e)
        on = on || (std::strncmp(*e, name, n) == 0 && std::strcmp(*e + n, "=1") == 0);
    if (on) g_counting = CRYPTO_set_mem_functions(CountedMalloc, CountedRealloc, CountedFree) == 1;
}

// Before the initialisers of every shared library: some (an HTTP library's, say) set up libcrypto.
__attribute__((section(".preinit_array"), used)) void (*const g_installCounting)(int, char**, char**) = InstallCounting;

}  // namespace

bool CryptoHeapCount::Counting() { return g_counting; }
std::size_t CryptoHeapCount::LiveBytes() { return g_live.load(); }

}  // namespace VornTest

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

// Before the program's other static objects, some of which may already use libcrypto.
__attribute__((constructor(101))) void InstallCounting() {
    const char* on = std::getenv(CryptoHeapCount::kEnvironment);
    if (on && std::strcmp(on, "1") == 0)
        g_counting = CRYPTO_set_mem_functions(CountedMalloc, CountedRealloc, CountedFree) == 1;
}

}  // namespace

bool CryptoHeapCount::Counting() { return g_counting; }
std::size_t CryptoHeapCount::LiveBytes() { return g_live.load(); }

}  // namespace VornTest

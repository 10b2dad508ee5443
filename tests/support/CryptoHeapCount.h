#pragma once
#include <cstddef>

namespace VornTest {

// Bytes that libcrypto holds on the heap, counted through its own allocator hooks. The hooks can
// only be set before libcrypto's first allocation, so they are set before any initialiser runs,
// and only in a process started with VORN_COUNT_CRYPTO_HEAP=1 in its environment. Linked into an
// executable only.
class CryptoHeapCount {
public:
    static constexpr const char* kEnvironment = "VORN_COUNT_CRYPTO_HEAP";
    // True when this process counts (the hooks were set before any libcrypto allocation).
    static bool Counting();
    static std::size_t LiveBytes();
};

}  // namespace VornTest

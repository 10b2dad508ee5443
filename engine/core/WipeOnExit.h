#pragma once
#include <openssl/crypto.h>

namespace Engine {

// Overwrites a byte container (vector, string, span) with zeros when the scope is left, however
// it is left; for bytes that must not linger in memory, such as plain module images and keys.
template <class Bytes>
class WipeOnExit {
public:
    explicit WipeOnExit(Bytes& bytes) : bytes_(bytes) {}
    ~WipeOnExit() {
        if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    Bytes& bytes_;
};

}  // namespace Engine

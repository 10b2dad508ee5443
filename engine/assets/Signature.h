#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace Engine::Assets {

// Ed25519 signatures of manifests. A signature file holds the 64 signature bytes and nothing
// else. Keys: the private key as PKCS#8 PEM; the public key as SubjectPublicKeyInfo PEM or as
// 64 hex digits of the raw 32-byte key (the form a settings value usually takes).
class VORN_ENGINE_API Signature {
public:
    static constexpr size_t kSize = 64;

    struct KeyPair {
        std::string privatePem;
        std::string publicPem;
        std::string publicHex;
    };
    static KeyPair GenerateKeyPair();

    // Throws std::invalid_argument for a private key that is not an Ed25519 PEM key.
    static std::array<uint8_t, kSize> Sign(std::string_view privatePem, std::span<const uint8_t> message);

    // False for a wrong or malformed signature, or a public key that is not Ed25519 PEM or hex.
    static bool Verify(std::string_view publicKey, std::span<const uint8_t> message,
                       std::span<const uint8_t> signature);

    // The raw public key in hex for either accepted form; nullopt when it is neither.
    static std::optional<std::string> PublicKeyHex(std::string_view publicKey);
};

}  // namespace Engine::Assets

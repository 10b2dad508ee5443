#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "startup/PatchStream.h"

namespace VornSys::Patch::Encryption {

// The encrypted module format: the 10 bytes "AESEncrypt" followed by AES-256-CBC/PKCS#7
// ciphertext of the whole content, under the default IV. No length, tag or stored IV.
//
// Key: the key text padded with blanks to 32 UTF-16 characters, UTF-8 encoded, cut at 32 bytes.
// IV: the default IV (EncryptionSettings::StrIV) for an empty IV text, otherwise the IV text
// padded to 16 characters, UTF-8 encoded, cut at 16 bytes. Texts are UTF-8; an invalid byte
// counts as one U+FFFD character.
//
// Plain results belong to the caller, who should wipe them (OPENSSL_cleanse) after use.
class VORN_SYS_API AESEncrypt {
public:
    static constexpr std::string_view AES_HEAD = "AESEncrypt";

    // The default IV as Base64 text: the current EncryptionSettings value.
    static std::string StrIV();
    // Whether the bytes begin with AES_HEAD (a module file's mark).
    static bool IsMarked(std::span<const uint8_t> bytes);

    AESEncrypt() = default;

    // File to file. A missing source does nothing; an already encrypted source writes nothing and
    // leaves the destination deleted. Deleting an existing destination may throw
    // std::filesystem::filesystem_error; every other failure goes to the engine's error log.
    // Source and destination naming the same file is refused before anything is deleted.
    static void Encrypt(const std::string& path, const std::string& destPath, std::string_view EncrptyKey);

    // Ciphertext without header, or nullopt.
    static std::optional<std::vector<uint8_t>> Encrypt(std::span<const uint8_t> bytes, std::string_view key,
                                                       std::string_view iv = {});
    // Plain bytes, or nullopt (wrong key, length not a multiple of 16, damaged data).
    static std::optional<std::vector<uint8_t>> Decrypt(std::span<const uint8_t> bytes, std::string_view key,
                                                       std::string_view iv = {});

    // The byte form's decryption (default IV) through one cipher context, handed to `out` in
    // pieces of at most 256 KiB as it goes instead of gathered. True only when the padding check
    // of the last block passed: until then the pieces handed out are not known to be the content,
    // and a false answer (or `out` refusing a piece) leaves them unusable.
    static bool DecryptTo(std::span<const uint8_t> bytes, std::string_view key,
                          const std::function<bool(std::span<const uint8_t>)>& out);

    // Marked stream: the stream is emptied (position 0, length 0) and its content decrypted.
    // Unmarked stream: its whole content from the first byte, the stream left as it is.
    static std::optional<std::vector<uint8_t>> Decrypt(Stream& stream, std::string_view EncrptyKey);

    // nullopt for a missing or unmarked file, or one that does not decrypt; I/O failures are logged.
    static std::optional<std::vector<uint8_t>> DecryptFile(const std::string& path, std::string_view EncrptyKey);
};

}  // namespace VornSys::Patch::Encryption

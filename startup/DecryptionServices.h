#pragma once
#include "engine/assets/PackageTypes.h"
#include "engine/core/Export.h"

namespace VornSys::Patch::Encryption {

// Bundle reading for the package manager: data begins 32 bytes into the file, bundles are read as
// file streams (read-only, other readers allowed) in 1024-byte steps. Module files are decrypted
// from the encrypted form only.
class VORN_SYS_API DecryptionServices : public Engine::Assets::IDecryptionServices {
public:
    uint64_t LoadFromFileOffset(const Engine::Assets::BundleFileInfo& fileInfo) override;
    // Not a way this service reads: no bytes.
    std::vector<uint8_t> LoadFromMemory(const Engine::Assets::BundleFileInfo& fileInfo) override;
    // Null when the file does not exist or cannot be opened.
    std::unique_ptr<std::istream> LoadFromStream(const Engine::Assets::BundleFileInfo& fileInfo) override;
    uint32_t GetManagedReadBufferSize() override;
    // The header-marked module decrypted with the key text; nullopt for bytes without the header
    // (a plain module is never accepted) or that do not decrypt.
    std::optional<std::vector<uint8_t>> DecryptModule(std::span<const uint8_t> encrypted,
                                                      std::string_view keyText) override;
    // The same, straight into the sink in fixed pieces: no whole copy of the ciphertext or of
    // the plain image is made.
    bool DecryptModuleInto(std::span<const uint8_t> encrypted, std::string_view keyText,
                           Engine::Modules::ModuleImageSink& sink) override;
};

}  // namespace VornSys::Patch::Encryption

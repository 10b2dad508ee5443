#include "startup/DecryptionServices.h"

#include <algorithm>
#include <fstream>

#include "startup/AESEncrypt.h"

namespace VornSys::Patch::Encryption {

uint64_t DecryptionServices::LoadFromFileOffset(const Engine::Assets::BundleFileInfo&) { return 32; }

std::vector<uint8_t> DecryptionServices::LoadFromMemory(const Engine::Assets::BundleFileInfo&) { return {}; }

std::unique_ptr<std::istream> DecryptionServices::LoadFromStream(const Engine::Assets::BundleFileInfo& fileInfo) {
    // Reading is all the package does with a bundle, so the file is never opened for writing.
    auto in = std::make_unique<std::ifstream>(fileInfo.FilePath, std::ios::binary | std::ios::in);
    if (!in->is_open()) return nullptr;
    return in;
}

uint32_t DecryptionServices::GetManagedReadBufferSize() { return 1024; }

std::optional<std::vector<uint8_t>> DecryptionServices::DecryptModule(std::span<const uint8_t> encrypted,
                                                                      std::string_view keyText) {
    if (!AESEncrypt::IsMarked(encrypted)) return std::nullopt;
    // Decrypted in place from the caller's bytes: a module can be large, and a stream copy of it
    // would double the memory a load needs.
    return AESEncrypt::Decrypt(encrypted.subspan(AESEncrypt::AES_HEAD.size()), keyText);
}

bool DecryptionServices::DecryptModuleInto(std::span<const uint8_t> encrypted, std::string_view keyText,
                                           Engine::Modules::ModuleImageSink& sink) {
    if (!AESEncrypt::IsMarked(encrypted)) return false;
    return AESEncrypt::DecryptTo(encrypted.subspan(AESEncrypt::AES_HEAD.size()), keyText,
                                 [&sink](std::span<const uint8_t> piece) { return sink.Write(piece); });
}

}  // namespace VornSys::Patch::Encryption

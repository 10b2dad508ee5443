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
    const auto head = AESEncrypt::AES_HEAD;
    if (encrypted.size() < head.size() || !std::equal(head.begin(), head.end(), encrypted.begin())) return std::nullopt;
    // Decrypted in place from the caller's bytes: a module can be large, and a stream copy of it
    // would double the memory a load needs.
    return AESEncrypt::Decrypt(encrypted.subspan(head.size()), keyText);
}

}  // namespace VornSys::Patch::Encryption

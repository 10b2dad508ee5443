#pragma once
#include "engine/assets/PackageTypes.h"
#include "engine/core/Export.h"

namespace VornSys::Patch::Encryption {

// Build-side bundle encryption that encrypts nothing: the normal load method, no data.
class VORN_SYS_API EncryptionNone : public Engine::Assets::IEncryptionServices {
public:
    Engine::Assets::EncryptResult Encrypt(const Engine::Assets::EncryptFileInfo& fileInfo) override;
};

}  // namespace VornSys::Patch::Encryption

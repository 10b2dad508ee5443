#include "startup/EncryptionNone.h"

namespace VornSys::Patch::Encryption {

Engine::Assets::EncryptResult EncryptionNone::Encrypt(const Engine::Assets::EncryptFileInfo&) {
    Engine::Assets::EncryptResult result;
    result.LoadMethod = 0;
    return result;
}

}  // namespace VornSys::Patch::Encryption

#include "engine/assets/AssetObjects.h"

#include <openssl/crypto.h>

#include <map>

#include "engine/assets/PackageManager.h"
#include "engine/assets/PackageTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/WipeOnExit.h"

namespace Engine::Assets {

namespace Detail {
// Active state of each template's root, by instance id (main thread).
std::map<uint64_t, bool>& TemplateActiveStates() {
    static std::map<uint64_t, bool> states;
    return states;
}
}  // namespace Detail

TextAsset::~TextAsset() { Wipe(); }

void TextAsset::Wipe() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

SerializedFields::~SerializedFields() = default;
IDecryptionServices::~IDecryptionServices() = default;
IQueryServices::~IQueryServices() = default;
IEncryptionServices::~IEncryptionServices() = default;

std::optional<std::vector<uint8_t>> IDecryptionServices::DecryptModule(std::span<const uint8_t>, std::string_view) {
    return std::nullopt;
}

bool IDecryptionServices::DecryptModuleInto(std::span<const uint8_t> encrypted, std::string_view keyText,
                                            Modules::ModuleImageSink& sink) {
    auto plain = DecryptModule(encrypted, keyText);
    if (!plain) return false;
    Engine::WipeOnExit wipe(*plain);
    return sink.Write(*plain);
}

void DestroyAsset(Object* asset) {
    if (auto* g = dynamic_cast<GameObject*>(asset)) {
        if (!g->IsDestroying()) Destroy(g);
    }
}

GameObject* InstantiateTemplate(const GameObject* original, Transform* parent) {
    GameObject* copy = Instantiate(original, parent);
    auto& states = Detail::TemplateActiveStates();
    if (auto it = states.find(original->InstanceId()); it != states.end()) copy->SetActive(it->second);
    return copy;
}

}  // namespace Engine::Assets

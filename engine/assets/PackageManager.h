#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ResourcePackage.h"
#include "engine/core/Export.h"

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine

namespace Engine::Assets {

// The asset-package manager: named packages, the default package, the per-frame stepping of
// package operations and the public key that server manifests must be signed with. Main thread.
// Runtime::Reset destroys it (tests start clean).
class VORN_ENGINE_API PackageManager {
public:
    static constexpr int kMinTimeSliceMs = 30;

    static void Initialize();
    static bool IsInitialized();
    // Drops every package and unfinished operation.
    static void Destroy();

    // Per-frame time for package operations; values below kMinTimeSliceMs are raised to it.
    static void SetOperationSystemMaxTimeSlice(int milliseconds);
    static int OperationSystemMaxTimeSlice();

    // Throws std::logic_error when not initialised or the name exists, std::invalid_argument for an
    // empty or unsafe name or an unsafe version.
    static ResourcePackage* CreatePackage(const std::string& packageName, const std::string& packageVersion);
    // Drops the package (its unfinished operations fail, its loaded objects go with their last
    // handle); the default package becomes null when it was this one. False when there is none.
    static bool DestroyPackage(std::string_view packageName);
    // Null when there is none.
    static ResourcePackage* GetPackage(std::string_view packageName);
    static bool ContainsPackage(std::string_view packageName);
    static void SetDefaultPackage(ResourcePackage* package);
    static ResourcePackage* DefaultPackage();

    // Ed25519 public key (PEM or 64 hex digits) that every server manifest must be signed with.
    static void SetManifestPublicKey(std::string key);
    static std::string ManifestPublicKey();
};

// Instantiates a template loaded from a package (a GameObject load); the copy takes the active
// state the template's description gives its root. Any other object is copied as Instantiate does.
VORN_ENGINE_API GameObject* InstantiateTemplate(const GameObject* original, Transform* parent = nullptr);

}  // namespace Engine::Assets

#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/AssetHandle.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tasks/Task.h"
#include "framework/UnitySingleton.h"

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine

namespace Corvalo {

// Loads assets from the resource packages for the loaded logic, shared and counted by path, and
// makes scene objects from object templates. Main thread only.
//
// Count of a path under balanced use: loads served + instances made - instances destroyed -
// releases. Overlapping loads of one path share one load: a load started while another of the
// same path is running waits for it and counts as a cache hit, so a path has one handle and one
// object whatever the order in which loads complete. The handle of a failed load is released.
class VORN_SYS_API AppAssetManager : public VornSys::Base::UnitySingleton<AppAssetManager> {
public:
    template <typename T>
    T* LoadAsset(const std::string& path, const std::string& packageName = "") {
        return dynamic_cast<T*>(LoadObject(path, packageName));
    }
    template <typename T>
    Engine::Task<T*> LoadAssetAsync(std::string path, std::string packageName = "") {
        Engine::Object* o = co_await LoadObjectAsync(std::move(path), std::move(packageName));
        co_return dynamic_cast<T*>(o);
    }

    Engine::GameObject* InstantiateSync(const std::string& path, const std::string& packageName = "");
    // Raises its failure to the caller.
    Engine::GameObject* InstantiateSync(const std::string& path, Engine::Vector3 pos, Engine::Quaternion rot,
                                        const std::string& packageName = "");
    Engine::GameObject* InstantiateSync(const std::string& path, Engine::Vector3 pos, Engine::Quaternion rot,
                                        Engine::Transform* parent, const std::string& packageName = "");
    Engine::GameObject* InstantiateSync(const std::string& path, Engine::Transform* parent,
                                        const std::string& packageName = "");
    // These two fail the task with the failure.
    Engine::Task<Engine::GameObject*> InstantiateAsync(std::string path, Engine::Vector3 pos, Engine::Quaternion rot,
                                                       Engine::Transform* parent, std::string packageName = "");
    Engine::Task<Engine::GameObject*> InstantiateAsync(std::string path, Engine::Vector3 pos, Engine::Quaternion rot,
                                                       std::string packageName = "");
    Engine::Task<Engine::GameObject*> InstantiateAsync(std::string path, Engine::Transform* parent,
                                                       std::string packageName = "");

    // Destroys the object and lowers the path's count; never unloads. Throws std::out_of_range for
    // a path without a count (after the destruction was requested).
    void DestroyGameObject(const std::string& path, Engine::GameObject* go);
    // Lowers the count; at 0 or below the asset is destroyed and its handle released. Throws
    // std::out_of_range for a path without a count, or one already unloaded.
    void ReleaseAsset(const std::string& path);

    // Observation (tests, diagnostics).
    bool IsCached(const std::string& path) const { return cachedAssets.count(path) != 0; }
    // The path's count; std::out_of_range when it has none.
    int32_t RefCount(const std::string& path) const { return cachedRefs.at(path); }

private:
    struct PendingLoad;
    Engine::Object* LoadObject(const std::string& path, const std::string& packageName);
    Engine::Task<Engine::Object*> LoadObjectAsync(std::string path, std::string packageName);
    // A cache hit: the count goes up and the cached object comes back.
    Engine::Object* Hit(const std::string& path);
    void Cache(const std::string& path, Engine::Assets::AssetHandle handle);
    // The object of a finished load, cached under the path; null (after the error line, with the
    // error in *error when given) for a failed load, whose handle is released.
    Engine::Object* Settle(const std::string& path, Engine::Assets::AssetHandle& handle, std::string* error);
    Engine::GameObject* Template(const std::string& path, const std::string& packageName);
    Engine::Task<Engine::GameObject*> TemplateAsync(std::string path, std::string packageName);
    // A copy of the path's template, placed, and counted under the path.
    Engine::GameObject* Place(const std::string& path, Engine::GameObject* tmpl, Engine::Transform* parent,
                              const Engine::Vector3* pos, const Engine::Quaternion* rot);
    // The same once the template has loaded; fails when the parent went while it loaded.
    Engine::Task<Engine::GameObject*> PlaceAsync(std::string path, std::string packageName, Engine::Transform* parent,
                                                 const Engine::Vector3* pos, const Engine::Quaternion* rot);

    std::map<std::string, Engine::Assets::AssetHandle> handles;
    std::map<std::string, Engine::Handle<Engine::Object>> cachedAssets;
    std::map<std::string, int32_t> cachedRefs;
    std::map<std::string, std::shared_ptr<PendingLoad>> pending_;
};

}  // namespace Corvalo

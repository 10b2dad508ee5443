/*
 * Loads assets by path from packages, keeps them cached and creates game objects from them.
 * cachedAssets, cachedRefs and handles share the path as key: Cache fills all three, Hit and Place
 * raise the count, DestroyGameObject and ReleaseAsset lower it, and ReleaseAsset frees the asset.
 * Both load forms end in Settle, which chooses between failure, an entry made meanwhile and a new
 * one. Overlapping asynchronous loads of one path share the first one's work through pending_. The
 * maps are used without a lock.
 */
#include "startup/AppAssetManager.h"

#include <limits>

#include "engine/assets/AssetObjects.h"
#include "engine/assets/PackageManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/NullReference.h"
#include "engine/core/Transform.h"
#include "engine/tasks/Awaiters.h"
#include "framework/LogManager.h"

namespace Corvalo {

using Engine::Assets::AssetHandle;
using Engine::Assets::OperationStatus;
using Engine::Assets::PackageManager;
using Engine::Assets::ResourcePackage;
using VornSys::Base::LogManager;

// Shared by the coroutine that loads a path and those waiting for it; shared ownership keeps the
// error readable for waiters after the entry has left pending_.
struct AppAssetManager::PendingLoad {
    bool done = false;
    std::string error;
};

namespace {

// Counts saturate rather than overflow.
void Raise(int32_t& c) {
    if (c < std::numeric_limits<int32_t>::max()) ++c;
}
void Lower(int32_t& c) {
    if (c > std::numeric_limits<int32_t>::min()) --c;
}

// The default package for an empty name; null (after the error line) for a missing named one.
ResourcePackage* PickPackage(const std::string& path, const std::string& packageName) {
    if (packageName.empty()) {
        ResourcePackage* p = PackageManager::DefaultPackage();
        // A missing default package throws, whereas a missing named one yields null and an error
        // line.
        if (!p) throw Engine::NullReference("there is no default package");
        return p;
    }
    ResourcePackage* p = PackageManager::GetPackage(packageName);
    if (!p) LogManager::LogError("Package ", packageName, " is Null! Load Asset (", path, ") Error!");
    return p;
}

}  // namespace

// The path must already be in cachedAssets; operator[] would otherwise insert an empty entry that
// later loads take for a cached asset.
Engine::Object* AppAssetManager::Hit(const std::string& path) {
    Raise(cachedRefs[path]);
    return cachedAssets[path].get();
}

void AppAssetManager::Cache(const std::string& path, AssetHandle handle) {
    // Read before the move below gives the handle away. A count left from an earlier load of the
    // path is overwritten with 1.
    cachedAssets[path] = handle.AssetObject();
    cachedRefs[path] = 1;
    handles[path] = std::move(handle);
}

Engine::Object* AppAssetManager::LoadObject(const std::string& path, const std::string& packageName) {
    if (cachedAssets.count(path)) return Hit(path);
    ResourcePackage* package = PickPackage(path, packageName);
    if (!package) return nullptr;
    AssetHandle handle = package->LoadAssetSync(path);
    // Taken before Settle, which releases the handle or moves it into the cache.
    const bool succeeded = handle.Status() == OperationStatus::Succeed;
    Engine::Object* object = Settle(path, handle, nullptr);
    if (succeeded && packageName.empty()) LogManager::Log("Load Asset (", path, ") Succeed! ");
    return object;
}

Engine::Task<Engine::Object*> AppAssetManager::LoadObjectAsync(std::string path, std::string packageName) {
    if (cachedAssets.count(path)) co_return Hit(path);
    // The component may be destroyed while this coroutine is suspended, so self is tested after
    // each wait before a member is touched.
    Engine::Handle<AppAssetManager> self(this);
    if (auto it = pending_.find(path); it != pending_.end()) {
        auto first = it->second;
        // The wait's predicate refers to frame locals only: an owning capture in a co_await operand
        // is released twice by this compiler.
        PendingLoad* waitOn = first.get();
        co_await Engine::WaitUntil([waitOn] { return waitOn->done; });
        if (!self) co_return nullptr;
        if (cachedAssets.count(path)) co_return Hit(path);
        // The first load failed: waiters report its error and do not try again.
        LogManager::LogError("Load Asset (", path, ") Error! ", first->error);
        co_return nullptr;
    }
    ResourcePackage* package = PickPackage(path, packageName);
    if (!package) co_return nullptr;
    AssetHandle handle = package->LoadAssetAsync(path);
    handles[path] = handle;
    auto mine = std::make_shared<PendingLoad>();
    // Registered before the first suspension, so a second call for the path waits instead of
    // starting another load.
    pending_[path] = mine;
    const AssetHandle* waitOn = &handle;
    co_await Engine::WaitUntil([waitOn] { return waitOn->IsDone(); });
    // Set even when the component is gone, so that waiters can finish. No co_await lies between
    // here and Settle, so a waiter resumed afterwards finds the cache entry or the error in place.
    mine->done = true;
    if (!self) {
        handle.Release();
        co_return nullptr;
    }
    if (auto it = pending_.find(path); it != pending_.end() && it->second == mine) pending_.erase(it);
    co_return Settle(path, handle, &mine->error);
}

// Turns a finished handle into a cached object or null. error receives the failure text for
// waiting coroutines; the synchronous load passes null.
Engine::Object* AppAssetManager::Settle(const std::string& path, AssetHandle& handle, std::string* error) {
    if (handle.Status() != OperationStatus::Succeed) {
        std::string lastError = handle.LastError();
        LogManager::LogError("Load Asset (", path, ") Error! ", lastError);
        handle.Release();
        if (error) *error = std::move(lastError);
        return nullptr;
    }
    if (cachedAssets.count(path)) {
        // A synchronous load of the path finished first: it holds the path's handle.
        handle.Release();
        // Both loads are counted: the synchronous one set 1, and this makes it 2.
        return Hit(path);
    }
    Engine::Object* object = handle.AssetObject();
    Cache(path, std::move(handle));
    return object;
}

// A cached template is fetched without raising the count, since Place counts the instance. An
// asset that is not a GameObject comes out of the cast as null, and Place then throws.
Engine::GameObject* AppAssetManager::Template(const std::string& path, const std::string& packageName) {
    if (auto it = cachedAssets.find(path); it != cachedAssets.end()) return dynamic_cast<Engine::GameObject*>(it->second.get());
    return LoadAsset<Engine::GameObject>(path, packageName);
}

Engine::Task<Engine::GameObject*> AppAssetManager::TemplateAsync(std::string path, std::string packageName) {
    if (auto it = cachedAssets.find(path); it != cachedAssets.end())
        co_return dynamic_cast<Engine::GameObject*>(it->second.get());
    co_return co_await LoadAssetAsync<Engine::GameObject>(std::move(path), std::move(packageName));
}

Engine::GameObject* AppAssetManager::Place(const std::string& path, Engine::GameObject* tmpl,
                                           Engine::Transform* parent, const Engine::Vector3* pos,
                                           const Engine::Quaternion* rot) {
    if (!tmpl) throw Engine::NullReference("The Object you want to instantiate is null.");
    Engine::GameObject* go = Engine::Assets::InstantiateTemplate(tmpl, parent);
    if (pos) go->transform()->SetPosition(*pos);
    if (rot) go->transform()->SetRotation(*rot);
    // Counted last, so a failed instantiation leaves the count alone. A path cached at 1 is at 2
    // after one instance; DestroyGameObject brings it back to 1 and ReleaseAsset to 0, which frees
    // it.
    Raise(cachedRefs.at(path));
    return go;
}

// pos and rot must stay valid until this task ends; the callers below keep the values in their own
// coroutine frames while they await it.
Engine::Task<Engine::GameObject*> AppAssetManager::PlaceAsync(std::string path, std::string packageName,
                                                              Engine::Transform* parent, const Engine::Vector3* pos,
                                                              const Engine::Quaternion* rot) {
    Engine::Handle<Engine::Transform> parentHandle(parent);
    Engine::GameObject* tmpl = co_await TemplateAsync(path, packageName);
    // A null parent is allowed; one that was given but has gone during the load is an error.
    if (parent && !parentHandle) throw Engine::NullReference("the parent was destroyed");
    co_return Place(path, tmpl, parent, pos, rot);
}

namespace {

// The synchronous loads that report their failure as a null object.
template <typename Make>
Engine::GameObject* NullOnFailure(const std::string& path, Make&& make) {
    // make both loads and places, so an exception from either step ends in the log and a null
    // result.
    try {
        return make();
    } catch (const std::exception& e) {
        LogManager::LogError("InstantiateSync Error! ", path, "  ", e.what());
        return nullptr;
    }
}

}  // namespace

Engine::GameObject* AppAssetManager::InstantiateSync(const std::string& path, const std::string& packageName) {
    return NullOnFailure(path, [&] { return Place(path, Template(path, packageName), nullptr, nullptr, nullptr); });
}

Engine::GameObject* AppAssetManager::InstantiateSync(const std::string& path, Engine::Vector3 pos,
                                                     Engine::Quaternion rot, const std::string& packageName) {
    // Not wrapped in NullOnFailure: exceptions from loading or placing reach the caller.
    return Place(path, Template(path, packageName), nullptr, &pos, &rot);
}

Engine::GameObject* AppAssetManager::InstantiateSync(const std::string& path, Engine::Vector3 pos,
                                                     Engine::Quaternion rot, Engine::Transform* parent,
                                                     const std::string& packageName) {
    return NullOnFailure(path, [&] { return Place(path, Template(path, packageName), parent, &pos, &rot); });
}

Engine::GameObject* AppAssetManager::InstantiateSync(const std::string& path, Engine::Transform* parent,
                                                     const std::string& packageName) {
    LogManager::Log("InstantiateSync ", path);
    return NullOnFailure(path, [&] {
        Engine::GameObject* tmpl;
        if (auto it = cachedAssets.find(path); it != cachedAssets.end()) {
            LogManager::Log("InstantiateSync cached ", path);
            tmpl = dynamic_cast<Engine::GameObject*>(it->second.get());
        } else {
            LogManager::Log("InstantiateSync load ", path);
            tmpl = LoadAsset<Engine::GameObject>(path, packageName);
            LogManager::Log("InstantiateSync instantiate ", path);
        }
        return Place(path, tmpl, parent, nullptr, nullptr);
    });
}

Engine::Task<Engine::GameObject*> AppAssetManager::InstantiateAsync(std::string path, Engine::Vector3 pos,
                                                                    Engine::Quaternion rot, Engine::Transform* parent,
                                                                    std::string packageName) {
    co_return co_await PlaceAsync(std::move(path), std::move(packageName), parent, &pos, &rot);
}

Engine::Task<Engine::GameObject*> AppAssetManager::InstantiateAsync(std::string path, Engine::Vector3 pos,
                                                                    Engine::Quaternion rot, std::string packageName) {
    co_return co_await PlaceAsync(std::move(path), std::move(packageName), nullptr, &pos, &rot);
}

Engine::Task<Engine::GameObject*> AppAssetManager::InstantiateAsync(std::string path, Engine::Transform* parent,
                                                                    std::string packageName) {
    try {
        // The await has to be inside the try for the task's exceptions to land in the catch. path
        // is copied, not moved, because the error line needs it.
        co_return co_await PlaceAsync(path, std::move(packageName), parent, nullptr, nullptr);
    } catch (const std::exception& e) {
        LogManager::LogError("InstantiateAsync Error! ", path, "  ", e.what());
    }
    co_return nullptr;
}

void AppAssetManager::DestroyGameObject(const std::string& path, Engine::GameObject* go) {
    Engine::Destroy(go);
    // Reaching 0 here does not free the asset; that takes a call of ReleaseAsset.
    Lower(cachedRefs.at(path));
}

void AppAssetManager::ReleaseAsset(const std::string& path) {
    int32_t& count = cachedRefs.at(path);
    Lower(count);
    if (count > 0) return;
    Engine::Object* object = cachedAssets.at(path).get();
    Engine::Assets::DestroyAsset(object);
    // The cachedRefs entry stays behind, and Cache sets it to 1 again on the next load.
    cachedAssets.erase(path);
    handles.at(path).Release();
    LogManager::Log("ReleaseAsset: ", path);
}

}  // namespace Corvalo

using Corvalo::AppAssetManager;
VORN_REGISTER_COMPONENT(AppAssetManager, "AppAssetManager")

#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace Engine {

class Scene;

// Loaded scenes: one active scene (new objects go there) and the persistent scene for objects
// that survive loads. Main thread only.
class VORN_ENGINE_API SceneManager {
public:
    // Builds a scene's objects; runs with the new scene active.
    using Builder = std::function<void(Scene&)>;

    static void RegisterScene(std::string name, Builder builder);
    static bool HasScene(std::string_view name);

    // Unloads every non-persistent scene (their objects are destroyed, OnDisable/OnDestroy run) and
    // builds the named scene as the active one. Inside a frame the load happens at the end of the
    // frame, after the deferred destroys. Unknown name: error log, false.
    static bool LoadScene(std::string_view name);
    // The same with a builder given here (scenes read from packages).
    static bool LoadScene(std::string name, Builder builder);

    static Scene& GetActiveScene();
    static Scene& PersistentScene();
    // Loaded scenes in load order; the persistent scene last.
    static std::vector<Scene*> GetLoadedScenes();
    // Completed loads since the last Runtime::Reset.
    static int LoadCount();

    // Calls fn for every game object of every loaded scene until fn returns true.
    static void ForEachGameObject(const std::function<bool(GameObject*)>& fn);
};

// First component of type T on an object active in the hierarchy, across loaded scenes.
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    SceneManager::ForEachGameObject([&](GameObject* g) {
        if (!includeInactive && !g->activeInHierarchy()) return false;
        found = g->GetComponent<T>();
        return found != nullptr;
    });
    return found;
}

template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    SceneManager::ForEachGameObject([&](GameObject* g) {
        if (includeInactive || g->activeInHierarchy())
            for (T* t : g->GetComponents<T>()) out.push_back(t);
        return false;
    });
    return out;
}

}  // namespace Engine

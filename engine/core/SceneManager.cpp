/*
 * Gives access to the World's scenes and to the table of named scene builders. Both forms of
 * LoadScene end in the World's RequestLoad; the first finds its builder in the table, the second
 * is handed one.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

void SceneManager::RegisterScene(std::string name, Builder builder) {
    // Registering a name again replaces its builder.
    World::Get().builders.insert_or_assign(std::move(name), std::move(builder));
}

bool SceneManager::HasScene(std::string_view name) {
    auto& b = World::Get().builders;
    return b.find(name) != b.end();
}

bool SceneManager::LoadScene(std::string_view name) {
    auto& w = World::Get();
    auto it = w.builders.find(name);
    if (it == w.builders.end()) {
        Log::Error("LoadScene: no scene named '" + std::string(name) + "'");
        return false;
    }
    return w.RequestLoad(std::string(name), it->second);
}

// The name need not be registered, and the builder is not added to the table.
bool SceneManager::LoadScene(std::string name, Builder builder) {
    return World::Get().RequestLoad(std::move(name), std::move(builder));
}

Scene& SceneManager::GetActiveScene() { return World::Get().Active(); }
Scene& SceneManager::PersistentScene() { return World::Get().Persistent(); }
std::vector<Scene*> SceneManager::GetLoadedScenes() { return World::Get().LoadedScenes(); }
int SceneManager::LoadCount() { return World::Get().loadCount; }

void SceneManager::ForEachGameObject(const std::function<bool(GameObject*)>& fn) {
    for (Scene* s : World::Get().LoadedScenes()) {
        // The pointers are copied first, so fn may create objects although that can reallocate the
        // scene's list. Such new objects are not visited in this scene's pass, and objects being
        // removed are skipped. A true from fn ends the walk over all scenes, not just this one.
        std::vector<GameObject*> objs;
        objs.reserve(s->objects_.size());
        for (auto& g : s->objects_) objs.push_back(g.get());
        for (GameObject* g : objs)
            if (!g->removing_ && fn(g)) return;
    }
}

}  // namespace Engine

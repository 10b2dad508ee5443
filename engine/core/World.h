/*
 * Holds the engine's shared state for scenes, pending destruction, scene loads and frame hooks,
 * with the templates that call into behaviours. Objects belong to their scenes, while the lists
 * handed out contain plain pointers that are valid only as long as the object lives. Code that
 * runs callbacks walks a snapshot, because a callback may create objects or change the hook list.
 * The class has no lock of its own.
 */
#pragma once
// Internal to the engine library: the state behind scenes, objects and the frame loop.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SnapshotLease.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeName.h"

namespace Engine {

class World {
public:
    static World& Get();

    // --- scenes and objects
    Scene& Active();
    Scene& Persistent();
    GameObject* CreateObject(std::string name, Scene& scene);
    void MoveToScene(GameObject* root, Scene& target);
    static GameObject* Instantiate(const GameObject* original, Transform* parent);
    std::vector<GameObject*> Subtree(GameObject* root) const;  // pre-order
    // Scene order, then object order, then component order, with the persistent scene last.
    std::vector<Behaviour*> AllBehaviours() const;
    void CollectBehaviours(std::vector<Behaviour*>& out) const;  // appends, in AllBehaviours' order
    std::vector<Scene*> LoadedScenes() const;
    // The first live object that match accepts, in the order of LoadedScenes. Nothing is copied,
    // so match must only read.
    template <typename Match>
    GameObject* FindObject(Match&& match) const {
        auto search = [&](const Scene* s) -> GameObject* {
            for (const auto& g : s->objects_)
                if (!g->removing_ && match(static_cast<const GameObject*>(g.get()))) return g.get();
            return nullptr;
        };
        for (const auto& s : scenes)
            if (GameObject* g = search(s.get())) return g;
        return persistent ? search(persistent.get()) : nullptr;
    }

    // --- lifecycle
    static void AttachSilently(GameObject* g, std::unique_ptr<Component> c);
    static void Awaken(Component* c);
    static void RefreshBehaviour(Behaviour* b);
    static void RefreshHierarchy(GameObject* root);
    // Contains anything the callback throws, so one failing behaviour does not stop the loop over
    // the others. c must outlive the call, as it is used for the log line.
    template <typename F>
    static void Invoke(Component* c, const char* what, F&& f) {
        try {
            f();
        } catch (...) {
            LogCallbackException(c, what, std::current_exception());
        }
    }
    static void LogCallbackException(Component* c, const char* what, std::exception_ptr e);

    void QueueDestroy(Object* o);
    void ProcessDestroys();
    void DestroyNow(GameObject* root);
    void DestroyComponentNow(Component* c);
    void UnloadScene(Scene* scene);

    // --- loads
    bool RequestLoad(std::string name, SceneManager::Builder builder);
    void DoLoad(std::string name, SceneManager::Builder builder);
    void ProcessPendingLoad();

    // --- frame
    void RunHooks(FramePhase phase);
    void DeliverFocus(bool focus);
    template <typename F>
    void EachBehaviour(F&& f);
    template <typename F>
    void EachStarted(F&& f);

    // Kept by shared pointer, so an entry in a running snapshot survives its removal from the
    // list; the removed flag then stops it from being called.
    struct HookEntry {
        std::uint64_t id;
        FramePhase phase;
        Runtime::Hook fn;
        bool removed = false;
        bool engineFirst = false;
    };

    std::vector<std::unique_ptr<Scene>> scenes;
    // Kept apart from scenes, which DoLoad replaces as a whole, so its objects survive a load.
    std::unique_ptr<Scene> persistent;
    // Points into scenes, or is null before the first scene exists.
    Scene* active = nullptr;
    // Ids instead of pointers: an object deleted before its turn is simply not found.
    std::deque<std::uint64_t> pendingDestroy;
    // std::less<> allows lookup by string_view without building a std::string.
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    // A separate flag, since an empty builder is a valid request.
    bool hasPendingLoad = false;
    std::string pendingLoadName;
    SceneManager::Builder pendingLoadBuilder;
    // True while DoLoad unloads the old scenes and runs the builder; RequestLoad defers meanwhile.
    bool loading = false;
    int loadCount = 0;
    std::vector<Runtime::Hook> afterFirstLoad;
    std::vector<std::shared_ptr<HookEntry>> hooks;
    std::vector<std::pair<std::uint64_t, Runtime::Hook>> resetHooks;
    std::uint64_t nextHookId = 1;
    bool inFrame = false;
    bool focus = true;

    // The frame loop's snapshots of the behaviours and of a phase's hooks.
    KeptSnapshot<Behaviour*> frameBehaviours;
    KeptSnapshot<std::shared_ptr<HookEntry>> frameHooks;
};

template <typename F>
void World::EachBehaviour(F&& f) {
    SnapshotLease<Behaviour*> lease(frameBehaviours);
    // CollectBehaviours appends without clearing. The snapshot is complete before the first f, so
    // behaviours created by f wait for the next pass.
    CollectBehaviours(lease.items());
    for (Behaviour* b : lease.items()) f(b);
}

template <typename F>
void World::EachStarted(F&& f) {
    EachBehaviour([&f](Behaviour* b) {
        // Tested at the moment of the call, so a behaviour disabled earlier in the same pass is
        // skipped.
        if (b->isActiveAndEnabled() && b->started_) f(b);
    });
}

}  // namespace Engine

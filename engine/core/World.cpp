#include "engine/core/World.h"

#include <algorithm>
#include <cxxabi.h>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/ExceptionMessage.h"
#include "engine/core/HostMessages.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Reachability.h"
#include "engine/core/Screen.h"
#include "engine/core/TestAccess.h"
#include "engine/core/Time.h"

namespace Engine {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : type.name();
    std::free(d);
    return out;
}

World& World::Get() {
    static World* w = new World;  // objects must outlive nothing else at exit
    return *w;
}

// ---------------------------------------------------------------- scenes and objects

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& g : objects_)
        if (!g->transform()->parent()) out.push_back(g.get());
    return out;
}

Scene& World::Active() {
    if (!active) {
        scenes.push_back(std::unique_ptr<Scene>(new Scene("Untitled", false)));
        active = scenes.back().get();
    }
    return *active;
}

Scene& World::Persistent() {
    if (!persistent) persistent.reset(new Scene("DontDestroyOnLoad", true));
    return *persistent;
}

GameObject* World::CreateObject(std::string name, Scene& scene) {
    std::unique_ptr<GameObject> g(new GameObject(std::move(name)));
    std::unique_ptr<Transform> t(new Transform());
    t->gameObject_ = g.get();
    g->transform_ = t.get();
    g->components_.push_back(t.get());
    g->owned_.push_back(std::move(t));
    g->scene_ = &scene;
    GameObject* raw = g.get();
    scene.objects_.push_back(std::move(g));
    return raw;
}

std::vector<GameObject*> World::Subtree(GameObject* root) const {
    std::vector<GameObject*> out{root};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (Transform* c : out[i]->transform()->children_) out.push_back(c->gameObject());
    return out;
}

void World::MoveToScene(GameObject* root, Scene& target) {
    for (GameObject* g : Subtree(root)) {
        Scene* from = g->scene_;
        if (from == &target) continue;
        auto it = std::find_if(from->objects_.begin(), from->objects_.end(),
                               [&](auto& p) { return p.get() == g; });
        if (it == from->objects_.end()) continue;
        target.objects_.push_back(std::move(*it));
        from->objects_.erase(it);
        g->scene_ = &target;
    }
}

std::vector<Scene*> World::LoadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes) out.push_back(s.get());
    if (persistent) out.push_back(persistent.get());
    return out;
}

std::vector<Behaviour*> World::AllBehaviours() const {
    std::vector<Behaviour*> out;
    CollectBehaviours(out);
    return out;
}

void World::CollectBehaviours(std::vector<Behaviour*>& out) const {
    auto add = [&out](const Scene& s) {
        for (auto& g : s.objects_)
            for (Component* c : g->components_)
                if (auto* b = dynamic_cast<Behaviour*>(c)) out.push_back(b);
    };
    for (auto& s : scenes) add(*s);
    if (persistent) add(*persistent);
}

// ---------------------------------------------------------------- lifecycle

void World::LogCallbackException(Component* c, const char* what, std::exception_ptr e) {
    Log::Error(TypeName(typeid(*c)) + "." + what + " on '" + c->GetName() + "' threw: " + ExceptionMessage(e));
}

void World::AttachSilently(GameObject* g, std::unique_ptr<Component> c) {
    c->gameObject_ = g;
    g->components_.push_back(c.get());
    g->owned_.push_back(std::move(c));
}

void World::Awaken(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b || b->awoken_ || b->removing_) return;
    // A behaviour on an inactive object wakes when the object first becomes active.
    if (!b->gameObject() || !b->gameObject()->activeInHierarchy()) return;
    b->awoken_ = true;
    Invoke(b, "Awake", [&] { b->Awake(); });
}

void World::RefreshBehaviour(Behaviour* b) {
    GameObject* g = b->gameObject();
    bool should = !b->removing_ && b->awoken_ && b->enabled_ && g && !g->removing_ && g->activeInHierarchy();
    if (should == b->enabledState_) return;
    b->enabledState_ = should;
    if (should)
        Invoke(b, "OnEnable", [&] { b->OnEnable(); });
    else
        Invoke(b, "OnDisable", [&] { b->OnDisable(); });
}

void World::RefreshHierarchy(GameObject* root) {
    for (GameObject* g : Get().Subtree(root)) {
        bool active = g->activeInHierarchy();
        std::vector<Component*> comps = g->components_;
        for (Component* c : comps)
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                if (active && !b->awoken_) Awaken(b);
                RefreshBehaviour(b);
                if (!active) b->StopAllRoutines();
            }
    }
}

void World::QueueDestroy(Object* o) {
    if (o->IsDestroying()) return;
    if (auto* g = dynamic_cast<GameObject*>(o)) {
        for (GameObject* d : Subtree(g)) {
            d->MarkDestroying();
            for (Component* c : d->components_) c->MarkDestroying();
        }
    } else {
        static_cast<Component*>(o)->MarkDestroying();
    }
    pendingDestroy.push_back(o->InstanceId());
}

void World::DestroyComponentNow(Component* c) {
    GameObject* g = c->gameObject();
    c->MarkDestroying();
    c->removing_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        RefreshBehaviour(b);
        if (b->awoken_) Invoke(b, "OnDestroy", [&] { b->OnDestroy(); });
        b->StopAllRoutines();
    }
    auto& list = g->components_;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    auto it = std::find_if(g->owned_.begin(), g->owned_.end(), [&](auto& p) { return p.get() == c; });
    if (it != g->owned_.end()) g->owned_.erase(it);
}

void World::DestroyNow(GameObject* root) {
    std::vector<GameObject*> all = Subtree(root);
    for (GameObject* g : all) {
        g->MarkDestroying();
        g->removing_ = true;
        for (Component* c : g->components_) {
            c->MarkDestroying();
            c->removing_ = true;
        }
    }
    for (GameObject* g : all)
        for (Component* c : std::vector<Component*>(g->components_))
            if (auto* b = dynamic_cast<Behaviour*>(c)) RefreshBehaviour(b);
    for (GameObject* g : all)
        for (Component* c : std::vector<Component*>(g->components_))
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                if (b->awoken_) Invoke(b, "OnDestroy", [&] { b->OnDestroy(); });
                b->StopAllRoutines();
            }
    // Callbacks may have moved objects of the subtree elsewhere; delete what is still in it.
    all = Subtree(root);
    if (Transform* p = root->transform()->parent_) {
        auto& c = p->children_;
        c.erase(std::remove(c.begin(), c.end(), root->transform()), c.end());
        root->transform()->parent_ = nullptr;
    }
    std::unordered_set<GameObject*> doomed(all.begin(), all.end());
    for (Scene* s : LoadedScenes()) {
        std::vector<std::unique_ptr<GameObject>> dead;
        auto& objs = s->objects_;
        for (auto it = objs.begin(); it != objs.end();) {
            if (doomed.count(it->get())) {
                dead.push_back(std::move(*it));
                it = objs.erase(it);
            } else {
                ++it;
            }
        }
        // Deepest first, so no child outlives its parent's Transform.
        while (!dead.empty()) dead.pop_back();
    }
}

void World::ProcessDestroys() {
    while (!pendingDestroy.empty()) {
        std::uint64_t id = pendingDestroy.front();
        pendingDestroy.pop_front();
        Object* o = Object::FindLive(id);
        if (!o) continue;
        if (auto* g = dynamic_cast<GameObject*>(o)) {
            if (!g->removing_) DestroyNow(g);
        } else if (auto* c = dynamic_cast<Component*>(o)) {
            if (!c->removing_) DestroyComponentNow(c);
        }
    }
}

void World::UnloadScene(Scene* scene) {
    // Callbacks may create objects while the scene unloads; give them a bounded number of rounds.
    for (int round = 0; round < 16 && !scene->objects_.empty(); ++round) {
        for (GameObject* r : scene->GetRootGameObjects())
            if (!r->removing_) DestroyNow(r);
    }
    scene->objects_.clear();
}

// ---------------------------------------------------------------- loads

bool World::RequestLoad(std::string name, SceneManager::Builder builder) {
    if (inFrame || loading) {
        hasPendingLoad = true;
        pendingLoadName = std::move(name);
        pendingLoadBuilder = std::move(builder);
        return true;
    }
    DoLoad(std::move(name), std::move(builder));
    ProcessPendingLoad();
    return true;
}

void World::DoLoad(std::string name, SceneManager::Builder builder) {
    loading = true;
    std::vector<std::unique_ptr<Scene>> old = std::move(scenes);
    scenes.clear();
    active = nullptr;
    scenes.push_back(std::unique_ptr<Scene>(new Scene(name, false)));
    Scene* fresh = scenes.back().get();
    active = fresh;
    // Objects created by OnDestroy while unloading land in the new scene.
    for (auto& s : old) UnloadScene(s.get());
    old.clear();
    if (builder) {
        try {
            builder(*fresh);
        } catch (const std::exception& e) {
            Log::Error("LoadScene '" + name + "': the scene builder threw: " + e.what());
        } catch (...) {
            Log::Error("LoadScene '" + name + "': the scene builder threw");
        }
    }
    loading = false;
    ++loadCount;
    if (loadCount == 1) {
        auto hooksToRun = std::move(afterFirstLoad);
        afterFirstLoad.clear();
        for (auto& h : hooksToRun) {
            try {
                h();
            } catch (const std::exception& e) {
                Log::Error(std::string("after-first-scene-load callback threw: ") + e.what());
            } catch (...) {
                Log::Error("after-first-scene-load callback threw");
            }
        }
    }
}

void World::ProcessPendingLoad() {
    for (int guard = 0; guard < 16 && hasPendingLoad; ++guard) {
        hasPendingLoad = false;
        DoLoad(std::move(pendingLoadName), std::move(pendingLoadBuilder));
    }
}

// ---------------------------------------------------------------- frame

namespace {

// Lends the kept buffer of a snapshot, emptied, or a fresh one while the kept one is in use;
// empties it again when done, so that nothing stays referenced between frames.
template <typename T>
class SnapshotLease {
public:
    explicit SnapshotLease(World::KeptSnapshot<T>& kept) : kept_(kept), own_(!kept.inUse) {
        if (own_) kept_.inUse = true;
        items().clear();
    }
    ~SnapshotLease() {
        items().clear();
        if (own_) kept_.inUse = false;
    }
    SnapshotLease(const SnapshotLease&) = delete;
    SnapshotLease& operator=(const SnapshotLease&) = delete;
    std::vector<T>& items() { return own_ ? kept_.items : fresh_; }

private:
    World::KeptSnapshot<T>& kept_;
    bool own_;
    std::vector<T> fresh_;
};

}  // namespace

void World::RunHooks(FramePhase phase) {
    SnapshotLease<std::shared_ptr<HookEntry>> lease(frameHooks);
    std::vector<std::shared_ptr<HookEntry>>& snapshot = lease.items();
    for (auto& h : hooks)
        if (h->phase == phase) snapshot.push_back(h);
    for (auto& h : snapshot) {
        if (h->removed) continue;
        try {
            h->fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("frame hook threw: ") + e.what());
        } catch (...) {
            Log::Error("frame hook threw");
        }
    }
}

void World::DeliverFocus(bool f) {
    focus = f;
    for (Behaviour* b : AllBehaviours())
        if (b->enabledState_ && !b->removing_) Invoke(b, "OnApplicationFocus", [&] { b->OnApplicationFocus(f); });
}

// ---------------------------------------------------------------- SceneManager

void SceneManager::RegisterScene(std::string name, Builder builder) {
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

bool SceneManager::LoadScene(std::string name, Builder builder) {
    return World::Get().RequestLoad(std::move(name), std::move(builder));
}

Scene& SceneManager::GetActiveScene() { return World::Get().Active(); }
Scene& SceneManager::PersistentScene() { return World::Get().Persistent(); }
std::vector<Scene*> SceneManager::GetLoadedScenes() { return World::Get().LoadedScenes(); }
int SceneManager::LoadCount() { return World::Get().loadCount; }

void SceneManager::ForEachGameObject(const std::function<bool(GameObject*)>& fn) {
    for (Scene* s : World::Get().LoadedScenes()) {
        std::vector<GameObject*> objs;
        objs.reserve(s->objects_.size());
        for (auto& g : s->objects_) objs.push_back(g.get());
        for (GameObject* g : objs)
            if (!g->removing_ && fn(g)) return;
    }
}

// ---------------------------------------------------------------- Runtime

namespace {
struct InFrameScope {
    World& w;
    explicit InFrameScope(World& world) : w(world) { w.inFrame = true; }
    ~InFrameScope() { w.inFrame = false; }
};

}  // namespace

template <typename F>
void World::EachBehaviour(F&& f) {
    SnapshotLease<Behaviour*> lease(frameBehaviours);
    CollectBehaviours(lease.items());
    for (Behaviour* b : lease.items()) f(b);
}

template <typename F>
void World::EachStarted(F&& f) {
    EachBehaviour([&f](Behaviour* b) {
        if (b->isActiveAndEnabled() && b->started_) f(b);
    });
}

void Runtime::Tick() {
    auto& w = World::Get();
    if (w.inFrame) throw std::logic_error("Runtime::Tick called inside a frame");
    InFrameScope scope(w);
    Time::BeginFrame();

    HostMessages::Deliver();
    w.RunHooks(FramePhase::HostMessages);

    w.EachBehaviour([](Behaviour* b) {
        if (b->isActiveAndEnabled() && !b->started_) {
            b->started_ = true;
            World::Invoke(b, "Start", [&] { b->Start(); });
        }
    });
    w.RunHooks(FramePhase::Start);

    w.EachStarted([](Behaviour* b) { World::Invoke(b, "Update", [&] { b->Update(); }); });
    w.RunHooks(FramePhase::Update);

    w.RunHooks(FramePhase::Routines);

    w.EachStarted([](Behaviour* b) { World::Invoke(b, "LateUpdate", [&] { b->LateUpdate(); }); });
    w.RunHooks(FramePhase::LateUpdate);

    w.RunHooks(FramePhase::Render);

    w.EachStarted([](Behaviour* b) { World::Invoke(b, "OnGUI", [&] { b->OnGUI(); }); });
    w.RunHooks(FramePhase::GUI);

    w.RunHooks(FramePhase::EndOfFrame);

    w.ProcessDestroys();
    w.inFrame = false;
    w.ProcessPendingLoad();
    w.ProcessDestroys();
    w.inFrame = true;
    w.RunHooks(FramePhase::Destroy);

    Input::EndFrame();
    Time::EndFrame();
}

bool Runtime::InFrame() { return World::Get().inFrame; }

std::uint64_t Runtime::AddFrameHook(FramePhase phase, Hook fn, bool engineFirst) {
    auto& w = World::Get();
    auto e = std::make_shared<World::HookEntry>();
    e->id = w.nextHookId++;
    e->phase = phase;
    e->fn = std::move(fn);
    e->engineFirst = engineFirst;
    if (engineFirst) {
        auto it = std::find_if(w.hooks.begin(), w.hooks.end(), [](auto& h) { return !h->engineFirst; });
        w.hooks.insert(it, e);
    } else {
        w.hooks.push_back(e);
    }
    return e->id;
}

void Runtime::RemoveFrameHook(std::uint64_t id) {
    auto& hooks = World::Get().hooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it)
        if ((*it)->id == id) {
            (*it)->removed = true;
            hooks.erase(it);
            return;
        }
}

void Runtime::AddAfterFirstSceneLoad(Hook fn) {
    auto& w = World::Get();
    if (w.loadCount > 0) {
        fn();
        return;
    }
    w.afterFirstLoad.push_back(std::move(fn));
}

std::uint64_t Runtime::AddResetHook(Hook fn) {
    auto& w = World::Get();
    std::uint64_t id = w.nextHookId++;
    w.resetHooks.emplace_back(id, std::move(fn));
    return id;
}

void Runtime::SetFocus(bool focus) { HostMessages::PostFocus(focus); }
bool Runtime::HasFocus() { return World::Get().focus; }

void Runtime::Reset() {
    auto& w = World::Get();
    if (w.inFrame) throw std::logic_error("Runtime::Reset called inside a frame");
    for (auto& [id, fn] : std::vector<std::pair<std::uint64_t, Hook>>(w.resetHooks)) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("reset hook threw: ") + e.what());
        }
    }
    w.loading = true;  // loads requested by OnDestroy are dropped
    for (int round = 0; round < 4; ++round) {
        for (Scene* s : w.LoadedScenes()) w.UnloadScene(s);
        w.ProcessDestroys();
    }
    w.scenes.clear();
    w.persistent.reset();
    w.active = nullptr;
    w.loading = false;
    w.pendingDestroy.clear();
    w.hasPendingLoad = false;
    w.pendingLoadName.clear();
    w.pendingLoadBuilder = nullptr;
    w.loadCount = 0;
    w.afterFirstLoad.clear();
    w.focus = true;
    HostMessages::Clear();
    Time::Reset();
    Input::Reset();
    Screen::Reset();
    TestAccess::ClearReachabilityOverride();
}

}  // namespace Engine

/*
 * Implements scene and object ownership, the behaviour lifecycle, scene loading and frame hooks on
 * one shared World. Scenes own their objects, objects own their components, and other links are
 * plain pointers, so each removal first takes the pointer out of its lists and then deletes.
 * Lifecycle callbacks go through Invoke, which turns a throw into a log line, and follow the order
 * Awake, OnEnable, OnDisable, OnDestroy. Destruction is queued by id and carried out in
 * ProcessDestroys; a load asked for during a frame or another load waits in a single pending slot
 * until ProcessPendingLoad.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/ExceptionMessage.h"
#include "engine/core/Log.h"
#include "engine/core/NullReference.h"

namespace Engine {

World& World::Get() {
    // The pointer is static but the World is never deleted, so no scene or component destructor
    // runs through it during static destruction.
    static World* w = new World;  // objects must outlive nothing else at exit
    return *w;
}

// ---------------------------------------------------------------- scenes and objects

Scene& World::Active() {
    // The first use without a loaded scene makes one, so callers get a valid reference even before
    // DoLoad has run.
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

// Builds the object with its Transform as first component and hands ownership to the scene. The
// returned pointer stays valid when the scene's list grows or the object changes scene, because
// only the unique_ptr moves.
GameObject* World::CreateObject(std::string name, Scene& scene) {
    std::unique_ptr<GameObject> g(new GameObject(std::move(name)));
    // The constructor is private and open to World as a friend; std::make_unique could not call
    // it.
    std::unique_ptr<Transform> t(new Transform());
    t->gameObject_ = g.get();
    g->transform_ = t.get();
    // components_ keeps the order, owned_ the ownership. The raw pointer has to be taken before
    // the move below empties t.
    g->components_.push_back(t.get());
    g->owned_.push_back(std::move(t));
    g->scene_ = &scene;
    GameObject* raw = g.get();
    scene.objects_.push_back(std::move(g));
    return raw;
}

// Copies in three passes: first the hierarchy, then the components, then the callbacks. An Awake
// in the copy therefore already finds all copied objects and components in place.
GameObject* World::Instantiate(const GameObject* original, Transform* parent) {
    if (!original) throw NullReference("Instantiate: the original is null");
    auto& w = Get();
    // The copy joins the scene of its new parent; without a parent, or with one that has no scene,
    // it goes to the active scene.
    Scene& scene = parent && parent->gameObject()->scene() ? *parent->gameObject()->scene() : w.Active();
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    std::function<GameObject*(const GameObject*, Transform*)> copy = [&](const GameObject* src,
                                                                         Transform* dstParent) {
        GameObject* g = w.CreateObject(src->name(), scene);
        g->tag_ = src->tag_;
        g->activeSelf_ = src->activeSelf_;
        Transform* t = g->transform();
        const Transform* st = src->transform();
        t->localPosition_ = st->localPosition_;
        t->localRotation_ = st->localRotation_;
        t->localScale_ = st->localScale_;
        // Linked by hand to keep the copied local values: a child at local (1, 0, 0) stays at (1,
        // 0, 0) under the new parent, and its world position follows from there.
        if (dstParent) {
            t->parent_ = dstParent;
            dstParent->children_.push_back(t);
        }
        pairs.emplace_back(src, g);
        for (int i = 0; i < st->childCount(); ++i) copy(st->GetChild(i)->gameObject(), t);
        return g;
    };
    GameObject* root = copy(original, parent);
    // Only the top object gets the suffix; copied children keep their names.
    root->name_ += "(Clone)";

    std::vector<Component*> added;
    for (auto& [src, dst] : pairs) {
        for (Component* c : src->GetAllComponents()) {
            // CreateObject has already made the Transform, and its Clone returns null, which would
            // log a warning for each object.
            if (dynamic_cast<const Transform*>(c)) continue;
            auto clone = c->Clone();
            if (!clone) {
                Log::Warning("Instantiate: component '" + TypeName(typeid(*c)) + "' on '" + src->name() +
                             "' is not registered; left out of the copy");
                continue;
            }
            added.push_back(clone.get());
            World::AttachSilently(dst, std::move(clone));
        }
    }
    // Awake runs for the whole copy before the first OnEnable, which comes from RefreshHierarchy.
    // On inactive objects Awaken does nothing, so those behaviours stay unawoken until a later
    // refresh finds them active.
    for (Component* c : added) World::Awaken(c);
    World::RefreshHierarchy(root);
    return root;
}

// Lists the root and its descendants level by level, so a parent comes before its children. Root
// with children A and B, where A has child A1, gives root, A, B, A1.
std::vector<GameObject*> World::Subtree(GameObject* root) const {
    std::vector<GameObject*> out{root};
    // Goes by index because push_back may reallocate out while it is being walked.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (Transform* c : out[i]->transform()->children_) out.push_back(c->gameObject());
    return out;
}

// Moves ownership of the whole subtree; parent links are left as they are.
void World::MoveToScene(GameObject* root, Scene& target) {
    for (GameObject* g : Subtree(root)) {
        Scene* from = g->scene_;
        // Besides saving work, this keeps the iterator below valid: the push_back goes to a
        // different vector than the one it points into.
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

// The result is a separate list, so callbacks that add objects do not disturb a loop over it.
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
    // typeid on the dereferenced pointer gives the derived type, not Component. The component is
    // read after its callback has thrown, so it must still be alive then.
    Log::Error(TypeName(typeid(*c)) + "." + what + " on '" + c->GetName() + "' threw: " + ExceptionMessage(e));
}

// Links and stores the component without running a callback, which lets Instantiate attach all of
// them before the first Awake.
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
    // Set before the call, so a refresh triggered from inside Awake does not run it a second time.
    // It also stays set when Awake throws.
    b->awoken_ = true;
    Invoke(b, "Awake", [&] { b->Awake(); });
}

// Sends OnEnable or OnDisable only when the effective state changes. A behaviour needs to be
// awoken, enabled, on an active object and not being removed to count as on; enabling one on an
// inactive object therefore sends nothing.
void World::RefreshBehaviour(Behaviour* b) {
    GameObject* g = b->gameObject();
    bool should = !b->removing_ && b->awoken_ && b->enabled_ && g && !g->removing_ && g->activeInHierarchy();
    if (should == b->enabledState_) return;
    // Stored before the callback, so a nested refresh compares with the new state and does not
    // repeat the call.
    b->enabledState_ = should;
    if (should)
        Invoke(b, "OnEnable", [&] { b->OnEnable(); });
    else
        Invoke(b, "OnDisable", [&] { b->OnDisable(); });
}

void World::RefreshHierarchy(GameObject* root) {
    for (GameObject* g : Get().Subtree(root)) {
        bool active = g->activeInHierarchy();
        // A copy, because a callback may add a component and reallocate the object's own list.
        std::vector<Component*> comps = g->components_;
        for (Component* c : comps)
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                if (active && !b->awoken_) Awaken(b);
                RefreshBehaviour(b);
                // Routines stop when the object is inactive; a behaviour that is merely disabled
                // on an active object keeps them.
                if (!active) b->StopAllRoutines();
            }
    }
}

// Marks the whole subtree at once but queues just the id of the object passed in, since DestroyNow
// gathers the descendants again. Deletion waits for ProcessDestroys, so pointers held by the
// running callback stay usable until then.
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

// Runs the final callbacks while the component is still listed on its object, then unlists and
// deletes it. The pointer is dangling on return.
void World::DestroyComponentNow(Component* c) {
    GameObject* g = c->gameObject();
    c->MarkDestroying();
    // Makes RefreshBehaviour compute "off", which sends OnDisable to a behaviour that was on,
    // ahead of OnDestroy.
    c->removing_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        RefreshBehaviour(b);
        // A behaviour that never had Awake gets no OnDestroy either.
        if (b->awoken_) Invoke(b, "OnDestroy", [&] { b->OnDestroy(); });
        b->StopAllRoutines();
    }
    auto& list = g->components_;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    auto it = std::find_if(g->owned_.begin(), g->owned_.end(), [&](auto& p) { return p.get() == c; });
    if (it != g->owned_.end()) g->owned_.erase(it);
}

// Destroys a subtree in phases: flag everything, send every OnDisable, send every OnDestroy, then
// unlink and delete. No object is freed by this function while callbacks of the subtree are still
// running.
void World::DestroyNow(GameObject* root) {
    std::vector<GameObject*> all = Subtree(root);
    for (GameObject* g : all) {
        g->MarkDestroying();
        // Flags go on before any callback, so ProcessDestroys and UnloadScene skip these objects
        // if a callback reaches them.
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
    // The parent lives on, so its child list must drop the pointer before the Transform is freed.
    if (Transform* p = root->transform()->parent_) {
        auto& c = p->children_;
        c.erase(std::remove(c.begin(), c.end(), root->transform()), c.end());
        root->transform()->parent_ = nullptr;
    }
    std::unordered_set<GameObject*> doomed(all.begin(), all.end());
    for (Scene* s : LoadedScenes()) {
        // Objects leave the scene's list first and are deleted afterwards, so their destructors
        // run when the list is consistent again.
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
        // Popped before the callbacks run; anything they queue is appended and handled in this
        // same call.
        pendingDestroy.pop_front();
        Object* o = Object::FindLive(id);
        // The object may have gone with its parent or its scene since it was queued.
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
    // Objects still present after the last round are deleted without a further DestroyNow.
    scene->objects_.clear();
}

// ---------------------------------------------------------------- loads

bool World::RequestLoad(std::string name, SceneManager::Builder builder) {
    // Replacing scenes now would free objects the frame or the outer load still uses. There is one
    // slot, so the last request wins: asking for A and then B in one frame loads only B.
    if (inFrame || loading) {
        hasPendingLoad = true;
        pendingLoadName = std::move(name);
        pendingLoadBuilder = std::move(builder);
        return true;
    }
    DoLoad(std::move(name), std::move(builder));
    // Runs a load requested by the builder or by an OnDestroy, which was stored because loading
    // was set.
    ProcessPendingLoad();
    return true;
}

void World::DoLoad(std::string name, SceneManager::Builder builder) {
    loading = true;
    std::vector<std::unique_ptr<Scene>> old = std::move(scenes);
    scenes.clear();
    // The old active scene is about to be freed. The new one takes its place before any unload
    // callback can call Active().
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
    // Cleared before the hooks below, so outside a frame a load requested by a hook runs at once.
    // That nested load makes loadCount 2 and does not run the hooks again.
    loading = false;
    ++loadCount;
    if (loadCount == 1) {
        // Moved to a local list first, so a hook that registers another one does not change the
        // vector being walked.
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
    // Bounds scenes that keep requesting another load: after 16 rounds the request stays pending
    // for the next call.
    for (int guard = 0; guard < 16 && hasPendingLoad; ++guard) {
        // Cleared before DoLoad, which may set it again through a nested RequestLoad.
        hasPendingLoad = false;
        DoLoad(std::move(pendingLoadName), std::move(pendingLoadBuilder));
    }
}

// ---------------------------------------------------------------- frame

void World::RunHooks(FramePhase phase) {
    // Hooks may add or remove hooks. Added ones wait for the next run, while the shared pointers
    // keep entries alive that have been taken out of the list.
    SnapshotLease<std::shared_ptr<HookEntry>> lease(frameHooks);
    std::vector<std::shared_ptr<HookEntry>>& snapshot = lease.items();
    for (auto& h : hooks)
        if (h->phase == phase) snapshot.push_back(h);
    for (auto& h : snapshot) {
        // Tested right before the call, so a hook removed by an earlier one in the same phase no
        // longer runs.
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

// Stores the new state before the callbacks. Each behaviour is tested just before its own call, so
// one disabled by an earlier callback is left out.
void World::DeliverFocus(bool f) {
    focus = f;
    for (Behaviour* b : AllBehaviours())
        if (b->enabledState_ && !b->removing_) Invoke(b, "OnApplicationFocus", [&] { b->OnApplicationFocus(f); });
}

}  // namespace Engine

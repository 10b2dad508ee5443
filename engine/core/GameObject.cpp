/*
 * Implements game objects and the free functions that create, copy, destroy and keep them. Work
 * that touches the wider hierarchy, such as waking components, refreshing active state or moving
 * between scenes, is handed to World. Both AddComponent overloads end in Attach, which fixes the
 * order in which a new component comes to life.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/NullReference.h"
#include "engine/core/World.h"

namespace Engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Components go first, in reverse order of addition; the Transform is the last.
    components_.clear();
    while (!owned_.empty()) owned_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto& w = World::Get();
    // A parent's scene wins; without a parent, or when the parent has no scene, the active scene
    // is used.
    Scene& scene = parent && parent->gameObject()->scene() ? *parent->gameObject()->scene() : w.Active();
    GameObject* g = w.CreateObject(std::move(name), scene);
    if (parent) g->transform()->SetParent(parent, false);
    return g;
}

GameObject* GameObject::Find(std::string_view name) {
    // Host messages look their target up by name for every message: no snapshot, no allocation.
    return World::Get().FindObject([&](const GameObject* g) { return g->name_ == name && g->activeInHierarchy(); });
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    SceneManager::ForEachGameObject([&](GameObject* g) {
        if (g->tag_ == tag && g->activeInHierarchy()) found = g;
        return found != nullptr;
    });
    return found;
}

// Walks from this object up to its root and stops at the first one switched off. An active child
// under an inactive parent therefore gives false, though its own flag stays true.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    World::RefreshHierarchy(this);
}

// The raw pointer is taken before ownership moves. Attaching comes first so that the component
// already has its object when it is awakened, and a behaviour's enabled state is refreshed only
// after that.
void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    World::AttachSilently(this, std::move(component));
    World::Awaken(c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) World::RefreshBehaviour(b);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    // All three checks run before anything is attached, so a throw leaves this object unchanged.
    // The rejected component is destroyed with the parameter that owns it.
    if (!component) throw NullReference("AddComponent: null component");
    if (component->gameObject_) throw std::logic_error("AddComponent: component already belongs to an object");
    if (dynamic_cast<Transform*>(component.get())) throw std::logic_error("AddComponent: a second Transform");
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    auto c = ComponentRegistry::Create(typeName);
    if (!c) {
        Log::Error("AddComponent: no component type named '" + std::string(typeName) + "'");
        return nullptr;
    }
    return AddComponent(std::move(c));
}

// Visits depth first, parent before children, and returns true as soon as a visit does. For A with
// children B and C, a true from B means C is never visited. Without includeInactive, an inactive
// object is skipped together with everything below it.
bool GameObject::VisitHierarchyImpl(bool includeInactive,
                                    const std::function<bool(const GameObject*)>& visit) const {
    if (!includeInactive && !activeInHierarchy()) return false;
    if (visit(this)) return true;
    for (int i = 0; i < transform_->childCount(); ++i)
        if (transform_->GetChild(i)->gameObject()->VisitHierarchyImpl(includeInactive, visit)) return true;
    return false;
}

void Destroy(GameObject* object) {
    // Destruction is queued with World, not carried out here; null is ignored.
    if (object) World::Get().QueueDestroy(object);
}

void Destroy(Component* component) {
    if (!component) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Error("Destroy: a Transform cannot be destroyed; destroy its object instead");
        return;
    }
    World::Get().QueueDestroy(component);
}

GameObject* Instantiate(const GameObject* original, Transform* parent) { return World::Instantiate(original, parent); }

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    auto& w = World::Get();
    // The root is what moves, so calling this on a child takes its whole tree along, siblings
    // included.
    w.MoveToScene(object->transform()->root()->gameObject(), w.Persistent());
}

}  // namespace Engine

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Export.h"
#include "engine/core/Object.h"

namespace Engine {

class Scene;
class Transform;

// An object in a scene: name, tag, own active flag, a Transform and components.
// Game objects are owned by their scene; create them with Create, remove them with Destroy.
class VORN_ENGINE_API GameObject final : public Object {
public:
    ~GameObject() override;

    // A new active object in the active scene (or under parent, in the parent's scene).
    static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);
    // First object active in the hierarchy with that name / tag, across loaded scenes.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);

    std::string GetName() const override { return name_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    // Adds a component; a behaviour's Awake runs at once (deferred until the object is first active
    // in the hierarchy), then OnEnable if it is enabled and the object active in the hierarchy.
    template <typename T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>, "T must be a component");
        static_assert(!std::is_same_v<T, Transform>, "every object has exactly one Transform");
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // By registered type name (ComponentRegistry); null and an error log line when unknown.
    Component* AddComponent(std::string_view typeName);
    Component* AddComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const {
        for (Component* c : components_)
            if (T* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first in hierarchy order.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject* g) {
            found = g->GetComponent<T>();
            return found != nullptr;
        });
        return found;
    }
    // Transform first, then components in the order they were added.
    const std::vector<Component*>& GetAllComponents() const { return components_; }

private:
    friend class World;
    friend class SceneManager;
    friend class Runtime;
    friend class Transform;
    GameObject(std::string name);
    void Attach(std::unique_ptr<Component> component);
    // Calls visit on this object and its descendants until it returns true.
    bool VisitHierarchyImpl(bool includeInactive, const std::function<bool(const GameObject*)>& visit) const;
    template <typename F>
    void VisitHierarchy(bool includeInactive, F&& f) const {
        VisitHierarchyImpl(includeInactive, std::function<bool(const GameObject*)>(std::forward<F>(f)));
    }

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool removing_ = false;  // being removed right now (after the deferred point)
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> owned_;
    std::vector<Component*> components_;
};

template <typename T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

// Marks the object (with its descendants) or the component for removal at the end of the frame.
// Until then it reads as present; IsDestroying() is true. Null is ignored.
VORN_ENGINE_API void Destroy(GameObject* object);
VORN_ENGINE_API void Destroy(Component* component);

// Copies the object with its descendants, transforms and cloneable components (see Component).
// The copy's root is named "<name>(Clone)" and placed under parent with the original's local
// placement (in the active scene when parent is null). Throws NullReference for a null original.
VORN_ENGINE_API GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);

// Moves the object's whole hierarchy (from its root) into the persistent scene.
VORN_ENGINE_API void DontDestroyOnLoad(GameObject* object);

}  // namespace Engine

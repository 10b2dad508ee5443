#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class World;

// A part of a game object. Owned by its game object; code elsewhere holds Handle<T>.
//
// Copying (Instantiate): C++ cannot copy a component it does not know, so Instantiate asks each
// component for Clone(). The default Clone() creates a fresh instance through the
// ComponentRegistry factory registered for the component's dynamic type and then calls
// CopyFrom(*this) on it; a component type that is not registered is left out of the copy (with a
// warning). A component declares the settings its copy takes with VORN_COPIED_FIELDS
// (engine/core/CopiedFields.h), which writes CopyFrom; override CopyFrom by hand only for a copy
// that is more than assigning members (call the base first), or Clone to take over entirely.
// Awake of the copy runs after CopyFrom, once the whole copied hierarchy exists.
class VORN_ENGINE_API Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    std::string GetName() const override;
    const std::string& tag() const;

    template <typename T>
    T* GetComponent() const;

    virtual std::unique_ptr<Component> Clone() const;
    virtual void CopyFrom(const Component& other);

    // Methods the host may call by name on this component's object (HostMessages).
    // A text method receives "" when the message carries no text; a no-text method ignores any text.
    using HostMethod = std::function<void(const std::string&)>;
    void RegisterHostMethod(std::string name, HostMethod method);
    void RegisterHostMethod(std::string name, std::function<void()> method);
    void UnregisterHostMethod(const std::string& name);
    // The registered method of that name, or null.
    const HostMethod* FindHostMethod(const std::string& name) const;

protected:
    Component();

private:
    friend class World;
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
    bool removing_ = false;  // being removed right now (after the deferred point)
    std::unique_ptr<std::map<std::string, HostMethod, std::less<>>> hostMethods_;
};

}  // namespace Engine
// Component::GetComponent is defined in GameObject.h.

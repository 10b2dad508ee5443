/*
 * Gives components access to their owner's data, a registry-based copy and a per-component table
 * of callable host methods. Without an owner, the accessors answer null or empty text instead of
 * failing.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

std::string Component::GetName() const { return gameObject_ ? gameObject_->name() : std::string(); }

const std::string& Component::tag() const {
    // The function returns a reference, so the empty tag needs storage that outlives the call.
    static const std::string none;
    return gameObject_ ? gameObject_->tag() : none;
}

std::unique_ptr<Component> Component::Clone() const {
    // typeid of the dereferenced object gives the most derived type, so a base pointer still
    // clones the full component.
    auto c = ComponentRegistry::CreateForType(typeid(*this));
    if (c) c->CopyFrom(*this);
    return c;
}

void Component::CopyFrom(const Component&) {}

void Component::RegisterHostMethod(std::string name, HostMethod method) {
    // The table is made on the first registration; components without host methods carry only a
    // null pointer.
    if (!hostMethods_) hostMethods_ = std::make_unique<std::map<std::string, HostMethod, std::less<>>>();
    (*hostMethods_)[std::move(name)] = std::move(method);
}

void Component::RegisterHostMethod(std::string name, std::function<void()> method) {
    RegisterHostMethod(std::move(name), HostMethod([m = std::move(method)](const std::string&) { m(); }));
}

void Component::UnregisterHostMethod(const std::string& name) {
    if (hostMethods_) hostMethods_->erase(name);
}

const Component::HostMethod* Component::FindHostMethod(const std::string& name) const {
    if (!hostMethods_) return nullptr;
    auto it = hostMethods_->find(name);
    // The pointer refers into the map, so it is valid only until that name is unregistered or the
    // component is destroyed.
    return it == hostMethods_->end() ? nullptr : &it->second;
}

}  // namespace Engine

/*
 * Blends the settings of registered volumes into a stack holding one component per type. Update
 * resets the stack, orders the volumes by priority and moves each overridden parameter towards the
 * volume's value by its weight. Components are paired by dynamic type and their parameters by
 * index, so the order in which a component registers its parameters matters.
 */
#include "engine/gfx/Volume.h"

#include <algorithm>
#include <stdexcept>

namespace Engine::Gfx {

VolumeParameter::~VolumeParameter() = default;
VolumeComponent::~VolumeComponent() = default;

// The type check protects the static_cast inside CopyValueFrom. Only values and override flags are
// copied; active and displayName are left to Clone.
void VolumeComponent::CopyFrom(const VolumeComponent& other) {
    if (typeid(*this) != typeid(other) || parameters_.size() != other.parameters_.size())
        throw std::invalid_argument("VolumeComponent::CopyFrom: different component types");
    for (size_t i = 0; i < parameters_.size(); ++i) {
        parameters_[i]->CopyValueFrom(*other.parameters_[i]);
        parameters_[i]->overrideState = other.parameters_[i]->overrideState;
    }
}

void VolumeComponent::SetAllOverridesTo(bool state) {
    for (VolumeParameter* p : parameters_) p->overrideState = state;
}

std::shared_ptr<VolumeProfile> VolumeProfile::Clone() const {
    auto copy = std::make_shared<VolumeProfile>();
    for (auto& c : components_) copy->components_.push_back(c->Clone());
    return copy;
}

// Once the copy exists, later edits to sharedProfile, or assigning another one, no longer affect
// this volume. Without a shared profile the copy starts empty.
VolumeProfile& Volume::profile() {
    if (!instance_) instance_ = sharedProfile ? sharedProfile->Clone() : std::make_shared<VolumeProfile>();
    return *instance_;
}

const VolumeProfile* Volume::EffectiveProfile() const {
    return instance_ ? instance_.get() : sharedProfile.get();
}

VolumeComponent& VolumeStack::ComponentLike(const VolumeComponent& like) {
    auto key = std::type_index(typeid(like));
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // The second instance stays untouched as the source for ResetToDefaults.
        it = entries_.emplace(key, Entry{like.CreateDefault(), like.CreateDefault()}).first;
    }
    return *it->second.current;
}

void VolumeStack::ResetToDefaults() {
    for (auto& [key, e] : entries_) {
        e.current->CopyFrom(*e.defaults);
        // Must follow CopyFrom, which also copies the defaults' flags. After an update, a set flag
        // then means that some volume supplied the value.
        e.current->SetAllOverridesTo(false);
    }
}

VolumeManager& VolumeManager::Instance() {
    // Never deleted, so it remains usable while other static objects are destroyed at exit.
    static VolumeManager* manager = new VolumeManager();
    return *manager;
}

void VolumeManager::Register(VolumePtr volume) {
    if (volume && std::find(volumes_.begin(), volumes_.end(), volume) == volumes_.end())
        volumes_.push_back(std::move(volume));
}

void VolumeManager::Unregister(const VolumePtr& volume) {
    volumes_.erase(std::remove(volumes_.begin(), volumes_.end(), volume), volumes_.end());
}

void VolumeManager::Update(VolumeStack& stack) {
    stack.ResetToDefaults();
    std::vector<VolumePtr> order = volumes_;
    // Sorts a copy, leaving volumes_ in registration order; the stable sort uses that order to
    // settle equal priorities.
    std::stable_sort(order.begin(), order.end(), [](const VolumePtr& a, const VolumePtr& b) { return a->priority < b->priority; });
    for (const VolumePtr& v : order) {
        const VolumeProfile* profile = v->EffectiveProfile();
        // Written as a negated comparison so that a NaN weight is skipped too.
        if (!v->enabled || !profile || !(v->weight > 0.0f)) continue;
        float t = std::min(v->weight, 1.0f);
        for (auto& component : profile->components()) {
            if (!component->active) continue;
            VolumeComponent& target = stack.ComponentLike(*component);
            const auto& from = component->parameters();
            const auto& to = target.parameters();
            for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
                if (!from[i]->overrideState) continue;
                // Each volume blends from the result so far. From a default of 0, value 10 at
                // weight 1 and then 20 at weight 0.5 gives 10 + (20 - 10) * 0.5 = 15; the reverse
                // order gives 10.
                to[i]->Interp(*from[i], t);
                to[i]->overrideState = true;
            }
        }
    }
}

// Registering a path again replaces its factory.
void VolumeManager::RegisterComponentMenu(std::string path, Factory factory) { menu_[std::move(path)] = std::move(factory); }

std::vector<std::string> VolumeManager::ComponentMenu() const {
    std::vector<std::string> paths;
    for (auto& [p, f] : menu_) paths.push_back(p);
    return paths;
}

std::unique_ptr<VolumeComponent> VolumeManager::CreateFromMenu(const std::string& path) const {
    auto it = menu_.find(path);
    return it == menu_.end() ? nullptr : it->second();
}

// Menu entries stay, and so do the stack's components, so pointers from GetComponent remain valid.
void VolumeManager::Clear() {
    volumes_.clear();
    stack_.ResetToDefaults();
}

}  // namespace Engine::Gfx

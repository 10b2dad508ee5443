#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/gfx/VolumeParameter.h"

namespace Engine::Gfx {

// A group of volume parameters (an effect's settings). Derived constructors Register their
// parameters in declaration order; derive from VolumeComponentOf<Derived> to get Clone.
class VORN_ENGINE_API VolumeComponent {
public:
    virtual ~VolumeComponent();
    bool active = true;
    std::string displayName;

    virtual bool IsActive() const { return active; }
    virtual bool IsTileCompatible() const { return false; }
    virtual std::unique_ptr<VolumeComponent> Clone() const = 0;
    // A new component of the same type with default values.
    virtual std::unique_ptr<VolumeComponent> CreateDefault() const = 0;

    const std::vector<VolumeParameter*>& parameters() const { return parameters_; }
    // Values and override flags from a component of the same type.
    void CopyFrom(const VolumeComponent& other);
    void SetAllOverridesTo(bool state);

protected:
    VolumeComponent() = default;
    VolumeComponent(const VolumeComponent&) = delete;
    VolumeComponent& operator=(const VolumeComponent&) = delete;
    void Register(VolumeParameter& parameter) { parameters_.push_back(&parameter); }

private:
    std::vector<VolumeParameter*> parameters_;
};

template <class Derived>
class VolumeComponentOf : public VolumeComponent {
public:
    std::unique_ptr<VolumeComponent> Clone() const override {
        auto copy = std::make_unique<Derived>();
        copy->CopyFrom(*this);
        copy->active = active;
        copy->displayName = displayName;
        return copy;
    }
    std::unique_ptr<VolumeComponent> CreateDefault() const override { return std::make_unique<Derived>(); }
};

// Components by type, at most one of each.
class VORN_ENGINE_API VolumeProfile {
public:
    template <class T>
    T& Add(bool overrides = false) {
        if (T* existing = Get<T>()) return *existing;
        auto c = std::make_unique<T>();
        c->SetAllOverridesTo(overrides);
        T& ref = *c;
        components_.push_back(std::move(c));
        return ref;
    }
    template <class T>
    T* Get() const {
        for (auto& c : components_) {
            VolumeComponent& ref = *c;
            if (SameType(typeid(ref), typeid(T))) return static_cast<T*>(c.get());
        }
        return nullptr;
    }
    template <class T>
    bool TryGet(T*& out) const {
        out = Get<T>();
        return out != nullptr;
    }
    template <class T>
    bool Has() const {
        return Get<T>() != nullptr;
    }
    template <class T>
    void Remove() {
        std::erase_if(components_, [](auto& c) {
            VolumeComponent& ref = *c;
            return SameType(typeid(ref), typeid(T));
        });
    }
    const std::vector<std::unique_ptr<VolumeComponent>>& components() const { return components_; }
    std::shared_ptr<VolumeProfile> Clone() const;

private:
    // GCC 12 with AddressSanitizer reports a false string over-read when it inlines the type
    // comparison of a type whose type information lives in another library.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
    static bool SameType(const std::type_info& a, const std::type_info& b) { return a == b; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    std::vector<std::unique_ptr<VolumeComponent>> components_;
};

// A volume: every enabled volume affects every camera (there is no space here), blended by
// priority (ascending, later wins) and weight.
class VORN_ENGINE_API Volume {
public:
    bool enabled = true;
    bool isGlobal = true;
    float weight = 1.0f;
    float priority = 0.0f;
    std::shared_ptr<VolumeProfile> sharedProfile;

    // This volume's own copy of sharedProfile, made on first call; blending uses it from then on.
    VolumeProfile& profile();
    bool HasInstantiatedProfile() const { return instance_ != nullptr; }
    // The profile blending reads: the own copy when there is one, else sharedProfile (may be null).
    const VolumeProfile* EffectiveProfile() const;

private:
    std::shared_ptr<VolumeProfile> instance_;
};

using VolumePtr = std::shared_ptr<Volume>;

// The blended settings: one component of each type, reset to defaults and blended from the
// volumes on every update.
class VORN_ENGINE_API VolumeStack {
public:
    // Made with default values on first request; the pointer stays valid for the stack's life.
    template <class T>
    T* GetComponent() {
        auto key = std::type_index(typeid(T));
        auto it = entries_.find(key);
        if (it == entries_.end()) it = entries_.emplace(key, Entry{std::make_unique<T>(), std::make_unique<T>()}).first;
        return static_cast<T*>(it->second.current.get());
    }
    // The stack's component of the same type as `like`, made with defaults if absent.
    VolumeComponent& ComponentLike(const VolumeComponent& like);
    void ResetToDefaults();

private:
    struct Entry {
        std::unique_ptr<VolumeComponent> current;
        std::unique_ptr<VolumeComponent> defaults;
    };
    std::map<std::type_index, Entry> entries_;
};

class VORN_ENGINE_API VolumeManager {
public:
    static VolumeManager& Instance();

    VolumeStack& stack() { return stack_; }
    void Register(VolumePtr volume);
    void Unregister(const VolumePtr& volume);
    const std::vector<VolumePtr>& volumes() const { return volumes_; }

    // Blends every volume into the default stack (the pipeline calls it once per frame).
    void Update() { Update(stack_); }
    void Update(VolumeStack& stack);

    // Editor menu of addable components: "Group/Name" -> factory.
    using Factory = std::function<std::unique_ptr<VolumeComponent>()>;
    void RegisterComponentMenu(std::string path, Factory factory);
    std::vector<std::string> ComponentMenu() const;
    std::unique_ptr<VolumeComponent> CreateFromMenu(const std::string& path) const;

    // Tests: forgets volumes and resets the default stack.
    void Clear();

private:
    VolumeStack stack_;
    std::vector<VolumePtr> volumes_;
    std::map<std::string, Factory> menu_;
};

}  // namespace Engine::Gfx

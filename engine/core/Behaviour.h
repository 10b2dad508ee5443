#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/GameObject.h"

namespace Engine {

class Routine;

// A component with per-frame callbacks and an enabled flag.
//
// Callbacks: Awake when added (at once; on an object that is inactive in the hierarchy, when it
// first becomes active), OnEnable/OnDisable whenever "enabled and active in the
// hierarchy" changes, Start once before the first Update it gets, Update, LateUpdate, OnGUI each
// frame while enabled and active, OnApplicationFocus on focus changes, OnDestroy when removed
// (only if Awake ran).
// An exception that a callback lets through is logged and the frame goes on.
//
// Routines (engine/tasks/Routine.h): StartRoutine runs the routine's first step at once and then
// steps it each frame. Routines are stopped when the component is destroyed or its object becomes
// inactive in the hierarchy; setting enabled = false alone does not stop them. StartRoutine on an
// object that is inactive logs an error and returns 0.
class VORN_ENGINE_API Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy (the callbacks run).
    bool isActiveAndEnabled() const { return enabledState_; }

    std::uint64_t StartRoutine(Routine routine);
    void StopRoutine(std::uint64_t id);
    void StopAllRoutines();

    VORN_COPIED_FIELDS(Behaviour, Component, enabled_)

protected:
    Behaviour() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}

private:
    friend class World;
    friend class SceneManager;
    friend class Runtime;
    bool enabled_ = true;
    bool enabledState_ = false;  // OnEnable delivered and not yet undone
    bool awoken_ = false;
    bool started_ = false;
};

}  // namespace Engine

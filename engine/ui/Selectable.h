#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"

namespace Engine::UI {

// Base of the controls: an interactable flag. A control reacts to pointers only while it is
// interactable, enabled and active. Its object needs a raycast-target graphic to be hit.
class VORN_ENGINE_API Selectable : public Behaviour {
public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

    void CopyFrom(const Component& other) override;

protected:
    Selectable() = default;

private:
    bool interactable_ = true;
};

}  // namespace Engine::UI

#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/ui/PointerEvents.h"

namespace Engine::UI {

// Base of the controls: an interactable flag and the pointer's state over the control. A control
// takes the press itself (so a drag surface above it does not), and reacts to pointers only while it
// is interactable, enabled and active. Its object needs a raycast-target graphic to be hit.
class VORN_ENGINE_API Selectable : public Behaviour,
                                   public IPointerDownHandler,
                                   public IPointerUpHandler,
                                   public IPointerEnterHandler,
                                   public IPointerExitHandler {
public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

    bool isPointerDown() const { return pointerDown_; }
    bool isPointerInside() const { return pointerInside_; }

    void OnPointerDown(PointerEventData&) override { pointerDown_ = true; }
    void OnPointerUp(PointerEventData&) override { pointerDown_ = false; }
    void OnPointerEnter(PointerEventData&) override { pointerInside_ = true; }
    void OnPointerExit(PointerEventData&) override { pointerInside_ = false; }

    VORN_COPIED_FIELDS(Selectable, Behaviour, interactable_)

protected:
    Selectable() = default;

private:
    bool interactable_ = true;
    // The pointer's state over this control, not a setting: not copied.
    bool pointerDown_ = false;
    bool pointerInside_ = false;
};

}  // namespace Engine::UI

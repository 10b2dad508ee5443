#pragma once
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

class ToggleGroup;

// An on/off control; a click flips it while interactable. Changing isOn raises onValueChanged with
// the new state. In an active group, turning one toggle on turns the group's others off; the last
// one on cannot be turned off when the group does not allow switching off.
class VORN_ENGINE_API Toggle : public Selectable, public IPointerClickHandler {
public:
    ~Toggle() override;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* group() const { return group_.get(); }
    // Joins the group (leaving the previous one); null leaves it. Joining while on turns the
    // group's others off.
    void SetGroup(ToggleGroup* group);

    Event<bool>& onValueChanged() { return onValueChanged_; }

    void OnPointerClick(PointerEventData& e) override;

    VORN_COPIED_FIELDS(Toggle, Selectable, isOn_)

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);

    bool isOn_ = false;
    // Not copied: a group is joined through SetGroup (it registers the toggle), and listeners stay
    // with the toggle they were added to.
    Handle<ToggleGroup> group_;
    Event<bool> onValueChanged_;
};

}  // namespace Engine::UI

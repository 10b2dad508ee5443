#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"

namespace Engine::UI {

class Toggle;

// At most one of its toggles is on; with allowSwitchOff false, the one on stays on until another
// is turned on. Rules apply while the group is enabled and active.
class VORN_ENGINE_API ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool on) { allowSwitchOff_ = on; }

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    // The group's toggles in the order they joined.
    std::vector<Toggle*> toggles() const;

    VORN_COPIED_FIELDS(ToggleGroup, Behaviour, allowSwitchOff_)

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void NotifyToggleOn(Toggle* on, bool notify);

    bool allowSwitchOff_ = false;
    std::vector<Handle<Toggle>> toggles_;  // filled by toggles joining, so not copied
};

}  // namespace Engine::UI

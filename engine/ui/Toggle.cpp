/*
 * Switches toggles and keeps a group exclusive. Clicks and setters reach Set, which applies the
 * group's rule, stores the state, has the group turn its other toggles off, and raises the event
 * last. The group in turn calls Set on those toggles, so their events come before that of the
 * toggle turned on.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/ToggleGroup.h"

namespace Engine::UI {

Toggle::~Toggle() {
    if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Setting the same group again moves the toggle to the end of its order.
    if (ToggleGroup* old = group_.get()) old->Unregister(this);
    group_ = group;
    if (!group) return;
    group->Register(this);
    if (isOn_ && group->isActiveAndEnabled()) group->NotifyToggleOn(this, true);
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.get();
    bool grouped = g && g->isActiveAndEnabled() && isActiveAndEnabled();
    if (grouped && !on && !g->allowSwitchOff()) {
        // The last toggle on stays on.
        bool othersOn = false;
        for (Toggle* t : g->ActiveToggles()) othersOn = othersOn || t != this;
        if (!othersOn) return;
    }
    // Stored before the group is told: when B replaces A, A's Set(false) must find B on to pass
    // the check above, or A would stay on.
    isOn_ = on;
    if (grouped && on) g->NotifyToggleOn(this, notify);
    if (notify) onValueChanged_.Invoke(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (auto& h : toggles_)
        if (Toggle* t = h.get()) out.push_back(t);
    return out;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::Register(Toggle* t) {
    for (auto& h : toggles_)
        if (h.get() == t) return;
    toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    // Matches by id, which needs no live handle, and drops entries whose toggle is gone.
    std::erase_if(toggles_, [&](const Handle<Toggle>& h) { return h.id() == t->InstanceId() || !h.get(); });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
    for (Toggle* t : toggles())
        if (t != on && t->isOn()) t->Set(false, notify);
}

VORN_REGISTER_COMPONENT(Toggle, "Toggle")
VORN_REGISTER_COMPONENT(ToggleGroup, "ToggleGroup")

}  // namespace Engine::UI

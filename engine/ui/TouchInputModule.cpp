/*
 * Ties a per-frame hook to the component's enabled state; the hook passes the input's touches to
 * the EventSystem.
 */
#include "engine/ui/TouchInputModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/ui/EventSystem.h"

namespace Engine::UI {

void TouchInputModule::OnEnable() {
    // Zero means no hook is held, so enabling twice adds only one.
    if (hook_ == 0)
        hook_ = Runtime::AddFrameHook(FramePhase::Start, [] { EventSystem::ProcessTouches(Input::touches()); });
}

void TouchInputModule::OnDisable() {
    if (hook_ != 0) Runtime::RemoveFrameHook(hook_);
    hook_ = 0;
}

VORN_REGISTER_COMPONENT(TouchInputModule, "TouchInputModule")

}  // namespace Engine::UI

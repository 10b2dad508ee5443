#pragma once
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"

namespace Engine::UI {

// Feeds the frame's touches (Engine::Input) to the EventSystem while enabled, before any Update of
// the frame, so behaviours see this frame's pointer events in their Update.
class VORN_ENGINE_API TouchInputModule : public Behaviour {
protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::uint64_t hook_ = 0;
};

}  // namespace Engine::UI

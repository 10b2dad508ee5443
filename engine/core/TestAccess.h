#pragma once
// Seams for tests, which replace what the engine otherwise takes from the machine. Only tests
// include this header; it is not part of the engine's interface.
#include "engine/core/Export.h"
#include "engine/core/Time.h"

namespace Engine::TestAccess {

// Replaces the clock that frame time and RealtimeSinceStartup read; an empty clock restores the
// steady clock.
VORN_ENGINE_API void SetClock(Time::Clock clock);
// Reachability is read from the machine again, after Reachability::Set.
VORN_ENGINE_API void ClearReachabilityOverride();

}  // namespace Engine::TestAccess

#pragma once
#include <string>

#include "engine/core/Export.h"
#include "engine/java/Ref.h"

namespace Engine::Java {

// The host's player class, whose static field "currentActivity" holds the running activity.
// Default "vorn.engine.Player"; the host (or a test) names its own. Any thread.
VORN_ENGINE_API std::string PlayerClassName();
VORN_ENGINE_API void SetPlayerClassName(std::string name);

// The player class's "currentActivity" through the current backend (null when the field is null);
// Java failures come through as JavaException.
VORN_ENGINE_API Object CurrentActivity();

}  // namespace Engine::Java

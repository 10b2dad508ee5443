#pragma once
#include "engine/gfx/GfxTypes.h"

namespace Engine::UI {

// The UI tints with the render layer's linear colour.
using Color = Gfx::Color;

}  // namespace Engine::UI

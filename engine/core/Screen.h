#pragma once
#include "engine/core/Export.h"

namespace Engine {

// The stage's screen size in pixels and density; set by the host or tests.
class VORN_ENGINE_API Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetResolution(int width, int height);
    static void SetDpi(float dpi);
    // 1080 x 1920 at 440 dpi, a typical phone held upright.
    static void Reset();
};

}  // namespace Engine

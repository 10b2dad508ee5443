#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Export.h"

namespace Engine {

// Frame time as the stage sees it. Values change only when the frame loop advances a frame,
// except RealtimeSinceStartup, which reads the clock. Tests replace the clock (TestAccess.h) to
// step frames deterministically.
class VORN_ENGINE_API Time {
public:
    // Seconds since an arbitrary origin; monotonic.
    using Clock = std::function<double()>;

    static int FrameCount();
    static double TimeSinceStart();          // scaled time at the start of this frame
    static double DeltaTime();               // scaled
    static double UnscaledTime();
    static double UnscaledDeltaTime();
    static double RealtimeSinceStartup();    // reads the clock now
    static double TimeScale();
    static void SetTimeScale(double scale);

    // For the frame loop and tests: begins a new frame, reading the clock once.
    static void BeginFrame();
    // For the frame loop and tests: frame counter + 1 at the end of a frame.
    static void EndFrame();
    // Tests only: sets the frame counter directly.
    static void SetFrameCount(int frame);
    // Tests only: back to frame 0, time 0, default clock and scale.
    static void Reset();
};

}  // namespace Engine

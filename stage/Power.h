#pragma once
#include <cstdint>

#include "engine/core/Export.h"

// Battery probe through the Java interop bridge (the host activity of Engine::Java's player
// class and its battery manager). The first use reads the full-capacity estimate and the voltage
// once; a Java failure on that first use reaches the caller, and the next use tries again.
// Main thread.
class VORN_SYS_API Power {
public:
    Power() = delete;

    // Volts, from the sticky battery-changed broadcast; 0 when there is none.
    static float voltage();
    // Estimated full capacity in mAh: charge counter / (percent / 100), truncated toward zero;
    // a quotient beyond the 32-bit range saturates and NaN (no charge at 0 percent) gives 0.
    static std::int32_t capacity();
    // Momentary current in mA, read anew at every call.
    static float electricity();

    // Tests: forgets what the first use read, so the next use reads the battery again.
    static void Reset();

private:
    // Below 10000 taken as mA, else as micro-units.
    static float ToMA(float maOrua);
    static void EnsureInitialised();
};

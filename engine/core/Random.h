#pragma once
#include <cstdint>

#include "engine/core/Export.h"

namespace Engine {

// The engine's shared random generator. Thread-safe; seedable for deterministic runs.
class VORN_ENGINE_API Random {
public:
    static void InitState(std::uint64_t seed);
    // [minInclusive, maxExclusive); minInclusive when the range is empty. When max < min the
    // bounds swap roles: (max, min]. Any int bounds, no overflow.
    static int Range(int minInclusive, int maxExclusive);
    // [lo, hi] with both ends reachable, for any ints (lo > hi are swapped).
    static int RangeInclusive(int lo, int hi);
    // Between min and max, both included. NaN bounds give NaN; infinite ones give that bound.
    static float Range(float min, float max);
    // [0, 1].
    static float value();
};

}  // namespace Engine

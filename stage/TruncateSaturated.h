#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace StageDetail {

// A float truncated toward zero to 32 bits; beyond the range it saturates and NaN gives 0, so no
// reading a battery reports is undefined behaviour.
inline std::int32_t TruncateSaturated(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace StageDetail

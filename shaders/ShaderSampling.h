#pragma once
// Small sampling helpers shared by the stage's CPU shaders.
#include <algorithm>
#include <cmath>

#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/TexelStorage.h"

namespace VornShaders {

using Engine::Gfx::Color;
using Engine::Gfx::TexelView;

inline float Max3(float a, float b, float c) { return std::max(a, std::max(b, c)); }

inline float Luminance(Color c) { return 0.2126729f * c.r + 0.7151522f * c.g + 0.072175f * c.b; }

// Keeps a channel finite and within [0, limit]; NaN becomes 0.
inline float Sanitize(float v, float limit) {
    if (!(v > 0.0f)) return 0.0f;
    return v < limit ? v : limit;
}

// Dual-filter downsample: the centre four times and four diagonal taps, over 8. (hx, hy) is the
// diagonal offset in UV.
inline Color DownsampleTaps(const TexelView& t, float u, float v, float hx, float hy) {
    Color sum = t.Bilinear(u, v) * 4.0f;
    sum = sum + t.Bilinear(u - hx, v - hy);
    sum = sum + t.Bilinear(u + hx, v + hy);
    sum = sum + t.Bilinear(u + hx, v - hy);
    sum = sum + t.Bilinear(u - hx, v + hy);
    return sum * 0.125f;
}

// Dual-filter upsample: four edge taps at twice the offset (weight 1) and four diagonal taps
// (weight 2), over 12.
inline Color UpsampleTaps(const TexelView& t, float u, float v, float hx, float hy) {
    Color sum = t.Bilinear(u - hx * 2.0f, v);
    sum = sum + t.Bilinear(u + hx * 2.0f, v);
    sum = sum + t.Bilinear(u, v - hy * 2.0f);
    sum = sum + t.Bilinear(u, v + hy * 2.0f);
    Color diag = t.Bilinear(u - hx, v + hy);
    diag = diag + t.Bilinear(u + hx, v + hy);
    diag = diag + t.Bilinear(u + hx, v - hy);
    diag = diag + t.Bilinear(u - hx, v - hy);
    return (sum + diag * 2.0f) * (1.0f / 12.0f);
}

// Half a source texel in UV, widened when the destination is smaller than half the source so
// that the taps still cover the source area a destination pixel stands for.
inline float HalfTexel(int sourceSize, int destSize) {
    const float ratio = static_cast<float>(sourceSize) / static_cast<float>(destSize);
    return 0.5f / static_cast<float>(sourceSize) * std::max(1.0f, ratio * 0.5f);
}

}  // namespace VornShaders

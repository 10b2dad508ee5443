#pragma once
#include <algorithm>

#include "engine/gfx/GfxTypes.h"

namespace Engine::UI {

// Linear RGBA colour with float channels, normally in [0, 1].
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // Component-wise product (tinting).
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend constexpr bool operator==(Color x, Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
    // t clamped to [0, 1].
    static constexpr Color Lerp(Color x, Color y, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
};

// The render layer's colour carries the same four channels.
constexpr Gfx::Color ToGfx(Color c) { return {c.r, c.g, c.b, c.a}; }
constexpr Color FromGfx(Gfx::Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace Engine::UI

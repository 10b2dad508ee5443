/*
 * Small value types for colours, vectors, matrices and rectangles, along with the texture sampling
 * enums. The structs start out all zero, and their arithmetic and comparisons are constexpr and
 * work component by component. Color and Vector4 convert into each other in the order r, g, b, a
 * to x, y, z, w.
 */
#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace Engine::Gfx {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Exact float comparison: 0 equals -0, and a vector holding a NaN is not equal even to itself.
    friend constexpr bool operator==(Vector4 a, Vector4 b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
};

// Linear RGBA, not clamped; textures decide on store how much of it they keep. Default: (0, 0, 0, 0).
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    // Alpha defaults to 1 here, so Color(1, 0, 0) is opaque, while Color() has alpha 0.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr explicit Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    friend constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    friend constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    friend constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    // Alpha is multiplied too, so tinting by a colour with alpha 0.5 also halves alpha.
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend constexpr bool operator==(Color x, Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
    // a + (b - a) * t per channel, t not clamped.
    static constexpr Color LerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }
    // As LerpUnclamped with t clamped to [0, 1].
    static constexpr Color Lerp(Color x, Color y, float t) {
        // A t of 1.5 becomes 1 and gives y. A NaN fails both comparisons and passes through into
        // the result.
        return LerpUnclamped(x, y, t < 0.0f ? 0.0f : (1.0f < t ? 1.0f : t));
    }
};

// Row-major 4x4 matrix: m[row * 4 + column].
struct Matrix4x4 {
    // A default matrix is all zeros, not the identity; use identity() for that.
    float m[16] = {};
    static constexpr Matrix4x4 identity() {
        Matrix4x4 r;
        // Diagonal elements lie 5 apart, as row * 4 + row.
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    // Row and column must be 0 to 3; (1, 2) reads m[6].
    constexpr float operator()(int row, int col) const { return m[row * 4 + col]; }
    constexpr float& operator()(int row, int col) { return m[row * 4 + col]; }
    constexpr Vector4 GetRow(int row) const { return {m[row * 4], m[row * 4 + 1], m[row * 4 + 2], m[row * 4 + 3]}; }
    constexpr void SetRow(int row, Vector4 v) {
        m[row * 4] = v.x, m[row * 4 + 1] = v.y, m[row * 4 + 2] = v.z, m[row * 4 + 3] = v.w;
    }
    friend constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
        for (int i = 0; i < 16; ++i)
            if (a.m[i] != b.m[i]) return false;
        return true;
    }
};

struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

}  // namespace Engine::Gfx

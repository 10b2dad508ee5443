#pragma once
// Plain float images that the effect tests compute their expected pictures with: every value kept
// as a float, bilinear sampling with clamped edges, no row bands, no typed storage.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx/Texture.h"

namespace VornTest {

using Engine::Gfx::Color;

struct FloatImage {
    int w = 1, h = 1;
    std::vector<Color> px;

    FloatImage(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width) * height) {}
    static FloatImage Of(const Engine::Gfx::Texture& t) {
        FloatImage img(t.width(), t.height());
        img.px = t.Texels();
        return img;
    }
    Color At(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return px[static_cast<std::size_t>(y) * w + x];
    }
    Color Bilinear(float u, float v) const {
        const float fx = u * w - 0.5f, fy = v * h - 0.5f;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const float tx = fx - x0, ty = fy - y0;
        auto mix = [](Color a, Color b, float t) { return a + (b - a) * t; };
        return mix(mix(At(x0, y0), At(x0 + 1, y0), tx), mix(At(x0, y0 + 1), At(x0 + 1, y0 + 1), tx), ty);
    }
    // A width x height image of f(u, v) at the pixel centres.
    template <class F>
    static FloatImage Draw(int width, int height, F f) {
        FloatImage img(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.px[static_cast<std::size_t>(y) * width + x] = f((x + 0.5f) / width, (y + 0.5f) / height);
        return img;
    }
};

// The largest difference of any channel between the texture and the reference.
inline float MaxDifference(const Engine::Gfx::Texture& t, const FloatImage& expected) {
    const std::vector<Color> got = t.Texels();
    float worst = got.size() == expected.px.size() ? 0.0f : INFINITY;
    for (std::size_t i = 0; i < got.size() && i < expected.px.size(); ++i) {
        const Color d = got[i] - expected.px[i];
        worst = std::max({worst, std::fabs(d.r), std::fabs(d.g), std::fabs(d.b), std::fabs(d.a)});
    }
    return worst;
}

// Half a source texel, widened when the destination is less than half the source (the blur taps'
// reach), and the two dual-filter tap patterns.
inline float HalfTexel(int source, int dest) {
    return 0.5f / source * std::max(1.0f, static_cast<float>(source) / dest * 0.5f);
}
inline Color DownTaps(const FloatImage& s, float u, float v, float hx, float hy) {
    return (s.Bilinear(u, v) * 4.0f + s.Bilinear(u - hx, v - hy) + s.Bilinear(u + hx, v + hy) +
            s.Bilinear(u + hx, v - hy) + s.Bilinear(u - hx, v + hy)) *
           0.125f;
}
inline Color UpTaps(const FloatImage& s, float u, float v, float hx, float hy) {
    const Color edges = s.Bilinear(u - 2 * hx, v) + s.Bilinear(u + 2 * hx, v) + s.Bilinear(u, v - 2 * hy) +
                        s.Bilinear(u, v + 2 * hy);
    const Color diagonals = s.Bilinear(u - hx, v + hy) + s.Bilinear(u + hx, v + hy) + s.Bilinear(u + hx, v - hy) +
                            s.Bilinear(u - hx, v - hy);
    return (edges + diagonals * 2.0f) * (1.0f / 12.0f);
}

// The dual-filter pyramid: `levels` down passes from `first` to a w x h level, then halving,
// then up passes back to the first level's size, taps spread by `offset`.
inline FloatImage DualFilter(const FloatImage& first, int w, int h, int levels, float offset) {
    std::vector<FloatImage> down;
    for (int i = 0; i < levels; ++i) {
        const FloatImage& in = i == 0 ? first : down.back();
        const float hx = HalfTexel(in.w, w) * offset, hy = HalfTexel(in.h, h) * offset;
        down.push_back(FloatImage::Draw(w, h, [&](float u, float v) { return DownTaps(in, u, v, hx, hy); }));
        w = std::max(w >> 1, 1);
        h = std::max(h >> 1, 1);
    }
    FloatImage up = down.back();
    for (int i = levels - 2; i >= 0; --i) {
        const FloatImage in = up;
        const float hx = 0.5f / in.w * offset, hy = 0.5f / in.h * offset;
        up = FloatImage::Draw(down[i].w, down[i].h, [&](float u, float v) { return UpTaps(in, u, v, hx, hy); });
    }
    return up;
}

}  // namespace VornTest

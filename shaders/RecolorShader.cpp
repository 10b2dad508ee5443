// "Custom/Recolor": recolours the main texture by region.
//
// Region of a texel: the red channel of "_RecolorMask", sampled at the texel's point, as an index
// k = round(r * 255); k = 0 (or no mask) leaves the texel as it is, k >= 1 is region k - 1.
// A region's texel (r, g, b) becomes, channel by channel, row c of "_MixingMatrices"[region]
// dotted with (r, g, b, 1), clamped to 0..1; then "_hsvArray"[region] = (h, s, v, _) turns its hue
// by h turns and scales its saturation by s and its value by v (results clamped to 0..1), so the
// initial entry (1, 1, 1, 1) changes nothing. Alpha is the source's. A region without a matrix
// (or HSV entry) uploaded yet uses the identity mixing (or no HSV change).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx/Material.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"

namespace {

using namespace Engine::Gfx;

float Clamp01(float x) { return x > 1 ? 1 : (x > 0 ? x : 0); }  // NaN -> 0

// Fractional part in [0, 1); a non-finite value counts as 0.
float Turns(float h) {
    if (!std::isfinite(h)) return 0;
    float f = h - std::floor(h);
    return f >= 1 ? 0 : f;
}

// A non-finite factor changes nothing.
float Factor(float x) { return std::isfinite(x) ? x : 1; }

struct Hsv {
    float h, s, v;  // all 0..1
};

Hsv ToHsv(float r, float g, float b) {
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    Hsv out{0, max > 0 ? d / max : 0, max};
    if (d > 0) {
        float h;
        if (max == r)
            h = (g - b) / d;
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        out.h = Turns(h / 6);
    }
    return out;
}

Color FromHsv(Hsv c, float alpha) {
    const float h6 = c.h * 6;
    int sector = static_cast<int>(std::floor(h6));  // h in [0, 1): 0..5, finite
    if (sector > 5) sector = 5;
    if (sector < 0) sector = 0;
    const float f = h6 - static_cast<float>(sector);
    const float p = c.v * (1 - c.s);
    const float q = c.v * (1 - c.s * f);
    const float t = c.v * (1 - c.s * (1 - f));
    switch (sector) {
        case 0: return {c.v, t, p, alpha};
        case 1: return {q, c.v, p, alpha};
        case 2: return {p, c.v, t, alpha};
        case 3: return {p, q, c.v, alpha};
        case 4: return {t, p, c.v, alpha};
        default: return {c.v, p, q, alpha};
    }
}

// -1 for no region.
int RegionOf(const Color& maskTexel) {
    const float r = maskTexel.r;
    if (!(r > 0) || r > 1) return -1;
    const int k = static_cast<int>(std::floor(r * 255 + 0.5f));
    return k - 1;
}

Color Recolor(Color c, const Matrix4x4* m, const Vector4* hsv) {
    float r = c.r, g = c.g, b = c.b;
    if (m) {
        const float in[4] = {c.r, c.g, c.b, 1};
        float out[3];
        for (int row = 0; row < 3; ++row) {
            float sum = 0;
            for (int col = 0; col < 4; ++col) sum = sum + (*m)(row, col) * in[col];
            out[row] = Clamp01(sum);
        }
        r = out[0], g = out[1], b = out[2];
    }
    if (hsv) {
        const float turn = Turns(hsv->x), s = Factor(hsv->y), v = Factor(hsv->z);
        if (turn != 0 || s != 1 || v != 1) {
            Hsv x = ToHsv(r, g, b);
            x.h = Turns(x.h + turn);
            x.s = Clamp01(x.s * s);
            x.v = Clamp01(x.v * v);
            return FromHsv(x, c.a);
        }
    }
    return {r, g, b, c.a};
}

void RecolorKernel(PassContext& context) {
    static const int maskId = Shader::PropertyToID("_RecolorMask");
    static const int matricesId = Shader::PropertyToID("_MixingMatrices");
    static const int hsvId = Shader::PropertyToID("_hsvArray");
    const TexturePtr source = context.source();
    const TexturePtr mask = context.GetTexture(maskId);
    const std::vector<Matrix4x4> matrices = context.material().GetMatrixArray(matricesId);
    const std::vector<Vector4> hsv = context.material().GetVectorArray(hsvId);
    const RenderTexture& dest = context.destination();
    const bool sameSize = source && source->width() == dest.width() && source->height() == dest.height();
    const TexelView src = source ? source->View() : TexelView{};
    const TexelView regions = mask ? mask->View() : TexelView{};
    const bool hasSource = source != nullptr, hasMask = mask != nullptr;
    context.DrawPixels([&](int x, int y, float u, float v) {
        const Color c = !hasSource ? Color::clear() : (sameSize ? src.Load(x, y) : src.Bilinear(u, v));
        if (!hasMask) return c;
        const int region = RegionOf(regions.Point(u, v));
        if (region < 0) return c;
        const auto i = static_cast<std::size_t>(region);
        return Recolor(c, i < matrices.size() ? &matrices[i] : nullptr, i < hsv.size() ? &hsv[i] : nullptr);
    });
}

[[maybe_unused]] const bool registered = [] {
    Shader::Register(std::make_shared<Shader>("Custom/Recolor", std::vector<Shader::Pass>{{"Recolor", RecolorKernel}}));
    return true;
}();

}  // namespace

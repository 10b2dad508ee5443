/*
 * Logs luma and HSV figures for each preset entry, to compare an albedo with its two shadow
 * colours. GenerateLut runs the conversions and writes the line; it changes neither the presets
 * nor any texture.
 */
#include "render/ColorPreset.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "framework/TextForm.h"

using Engine::Gfx::Color;

namespace {

struct Float4 {
    float x, y, z, w;
};

Float4 Lerp(Float4 a, Float4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

float Step(float edge, float x) { return x >= edge ? 1.0f : 0.0f; }

// "RGBA(r, g, b, a)" with three decimals, invariant.
std::string ColorText(Color c) {
    std::string out = "RGBA(";
    const float parts[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) {
        if (i) out += ", ";
        if (!std::isfinite(parts[i])) {
            out += VornSys::Base::FloatText(parts[i]);
            continue;
        }
        // The longest finite float has 39 integer digits, so with sign, point and three decimals
        // it still fits.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, parts[i], std::chars_format::fixed, 3);
        out.append(buf, r.ptr);
    }
    out += ")";
    return out;
}

}  // namespace

float ColorPreset::rgb2l(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

Color ColorPreset::rgb2hsv(Color c) {
    const Float4 K{0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f};
    // Two branch-free swaps sort the channels: q.x ends as the largest, and q.z holds the hue
    // offset for that channel. For (0, 0.5, 1), q is (1, 0.5, 2/3, 0) and d is 1, giving hue 2/3 -
    // 0.5/6 = 0.583, or 210 degrees.
    const Float4 p = Lerp({c.b, c.g, K.w, K.z}, {c.g, c.b, K.x, K.y}, Step(c.b, c.g));
    const Float4 q = Lerp({p.x, p.y, p.w, c.r}, {c.r, p.y, p.z, p.x}, Step(p.x, c.r));
    const float d = q.x - std::fmin(q.w, q.y);
    // Keeps both divisions defined: greys have d = 0 and black also has q.x = 0, which then yield
    // 0.
    const float e = 1.0e-10f;
    return Color(std::fabs(q.z + (q.w - q.y) / (6.0f * d + e)), d / (q.x + e), q.x, 1.0f);
}

float ColorPreset::rgb2hue(Color c) { return rgb2hsv(c).r; }

void ColorPreset::GenerateLut() const {
    for (const ToonShadowColor& entry : Preset) {
        const float l = rgb2l(entry.Albedo);
        const Color albedoHsv = rgb2hsv(entry.Albedo);
        const Color shadow1Hsv = rgb2hsv(entry.Shadow1);
        const Color shadow2Hsv = rgb2hsv(entry.Shadow2);
        const float v = albedoHsv.b - shadow1Hsv.b;
        Engine::Log::Info("l: " + VornSys::Base::FloatText(l) + ", v: " + VornSys::Base::FloatText(v) +
                          ", albedoHsv: " + ColorText(albedoHsv) + ", shadow1Hsv: " + ColorText(shadow1Hsv) +
                          ", shadow2Hsv: " + ColorText(shadow2Hsv));
    }
}

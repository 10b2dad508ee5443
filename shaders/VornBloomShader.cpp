// "Custom/VornBloom": the stage's bloom, six passes drawn by VornBloomRendererFeature.
//   0 prefilter: soft-knee threshold of "_MainTex" (a 4-tap box) into the first glow level
//   1 downsample: dual-filter downsample of "_MainTex", taps scaled by "_BlurOffset"
//   2 fantasy upsample: dual-filter upsample of "_MainTex"
//   3 glow upsample: "_MainTex" blended towards a tent-filtered "_SourceTexLowMip" by the scatter
//   4 composite: "_OriginTex" + tinted glow from "_MainTex" (+ lens dirt)
//   5 fantastic composite: as 4 with the glow from "_GlowTex", veiled by the full-screen blur in
//     "_MainTex" and with the blur's own thresholded glow added
// "_Filtering_Params" is (scatter, clamp, threshold, knee), "_Bloom_Params" (intensity, tint rgb).
#include <algorithm>

#include "engine/gfx/Shader.h"
#include "shaders/ShaderSampling.h"

namespace {

using namespace Engine::Gfx;
using namespace VornShaders;

const int kOriginTex = Shader::PropertyToID("_OriginTex");
const int kGlowTex = Shader::PropertyToID("_GlowTex");
const int kSourceTexLowMip = Shader::PropertyToID("_SourceTexLowMip");
const int kBloomParams = Shader::PropertyToID("_Bloom_Params");
const int kFilteringParams = Shader::PropertyToID("_Filtering_Params");
const int kBlurOffset = Shader::PropertyToID("_BlurOffset");
const int kLensDirt = Shader::PropertyToID("_LensDirt");
const int kLensDirtIntensity = Shader::PropertyToID("_LensDirtIntensity");
const int kLensDirtTexture = Shader::PropertyToID("_LensDirt_Texture");
const int kLensDirtParams = Shader::PropertyToID("_LensDirt_Params");
const int kFantasticTint = Shader::PropertyToID("_FantasticTint");
const int kFantasticIntensity = Shader::PropertyToID("_FantasticIntensity");
const int kFullScreenBloomIntensity = Shader::PropertyToID("_FullScreenBloomIntensity");

void DrawClear(PassContext& context) {
    context.DrawPixels([](int, int, float, float) { return Color::clear(); });
}

// The share of a colour above the threshold, with a quadratic knee below it.
Color SoftThreshold(Color c, float threshold, float knee) {
    const float brightness = Max3(c.r, c.g, c.b);
    float soft = std::clamp(brightness - threshold + knee, 0.0f, 2.0f * knee);
    soft = soft * soft / (4.0f * knee + 1e-4f);
    const float multiplier = std::max(brightness - threshold, soft) / std::max(brightness, 1e-4f);
    return Color(c.r * multiplier, c.g * multiplier, c.b * multiplier, 1.0f);
}

void Prefilter(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    const TexelView src = source->View();
    const RenderTexture& dest = context.destination();
    const Vector4 filtering = context.GetVector(kFilteringParams);
    const float clampMax = filtering.y > 0.0f ? filtering.y : 65472.0f;
    const float threshold = filtering.z;
    const float knee = filtering.w;
    const float dx = 0.25f / static_cast<float>(dest.width());
    const float dy = 0.25f / static_cast<float>(dest.height());
    context.DrawPixels([&](int, int, float u, float v) {
        Color c = src.Bilinear(u - dx, v - dy) + src.Bilinear(u + dx, v - dy) +
                  src.Bilinear(u - dx, v + dy) + src.Bilinear(u + dx, v + dy);
        c = c * 0.25f;
        c = Color(Sanitize(c.r, clampMax), Sanitize(c.g, clampMax), Sanitize(c.b, clampMax), 1.0f);
        return SoftThreshold(c, threshold, knee);
    });
}

void Downsample(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    const TexelView src = source->View();
    const RenderTexture& dest = context.destination();
    const float offset = context.GetFloat(kBlurOffset);
    const float hx = HalfTexel(src.width, dest.width()) * offset;
    const float hy = HalfTexel(src.height, dest.height()) * offset;
    context.DrawPixels([&](int, int, float u, float v) { return DownsampleTaps(src, u, v, hx, hy); });
}

void FantasyUpsample(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    const TexelView src = source->View();
    const float offset = context.GetFloat(kBlurOffset);
    const float hx = 0.5f / static_cast<float>(src.width) * offset;
    const float hy = 0.5f / static_cast<float>(src.height) * offset;
    context.DrawPixels([&](int, int, float u, float v) { return UpsampleTaps(src, u, v, hx, hy); });
}

// 3x3 tent (1 2 1 / 2 4 2 / 1 2 1, over 16) at a distance of (dx, dy).
Color Tent(const TexelView& t, float u, float v, float dx, float dy) {
    Color sum = t.Bilinear(u, v) * 4.0f;
    sum = sum + (t.Bilinear(u - dx, v) + t.Bilinear(u + dx, v) + t.Bilinear(u, v - dy) +
                 t.Bilinear(u, v + dy)) *
                    2.0f;
    sum = sum + t.Bilinear(u - dx, v - dy) + t.Bilinear(u + dx, v - dy) +
          t.Bilinear(u - dx, v + dy) + t.Bilinear(u + dx, v + dy);
    return sum * (1.0f / 16.0f);
}

void GlowUpsample(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    TexturePtr lowMip = context.GetTexture(kSourceTexLowMip);
    const TexelView high = source->View();
    const RenderTexture& dest = context.destination();
    const float scatter = context.GetVector(kFilteringParams).x;
    const float offset = context.GetFloat(kBlurOffset) * 0.5f;
    const int w = dest.width(), h = dest.height();
    if (!lowMip) {
        context.DrawPixels([&](int x, int y, float u, float v) { return high.At(x, y, u, v, w, h); });
        return;
    }
    const TexelView low = lowMip->View();
    const float dx = offset / static_cast<float>(low.width);
    const float dy = offset / static_cast<float>(low.height);
    context.DrawPixels([&](int x, int y, float u, float v) {
        Color hi = high.At(x, y, u, v, w, h);
        Color lo = Tent(low, u, v, dx, dy);
        Color c = Color::LerpUnclamped(hi, lo, scatter);
        c.a = 1.0f;
        return c;
    });
}

// What both composites share: the tinted glow and the lens dirt it lights up.
struct GlowTerms {
    Vector4 bloom;
    bool lensDirt = false;
    float dirtIntensity = 0;
    Vector4 dirtPlacement;
    TexturePtr dirtTexture;  // held for the draw
    TexelView dirt;

    explicit GlowTerms(const PassContext& context) {
        bloom = context.GetVector(kBloomParams);
        dirtTexture = context.GetTexture(kLensDirtTexture);
        if (dirtTexture) dirt = dirtTexture->View();
        lensDirt = context.GetFloat(kLensDirt) > 0.5f && dirtTexture;
        dirtIntensity = context.GetFloat(kLensDirtIntensity);
        dirtPlacement = context.GetVector(kLensDirtParams);
    }
    Color Tinted(Color glow) const {
        return Color(glow.r * bloom.x * bloom.y, glow.g * bloom.x * bloom.z, glow.b * bloom.x * bloom.w, 0.0f);
    }
    // The glow with the dirt it lights up added.
    Color WithDirt(Color glow, float u, float v) const {
        if (!lensDirt) return glow;
        Color d = dirt.Bilinear(u * dirtPlacement.x + dirtPlacement.z, v * dirtPlacement.y + dirtPlacement.w);
        return Color(glow.r + glow.r * d.r * dirtIntensity, glow.g + glow.g * d.g * dirtIntensity,
                     glow.b + glow.b * d.b * dirtIntensity, 0.0f);
    }
};

void Composite(PassContext& context) {
    TexturePtr glowTexture = context.source();
    TexturePtr originTex = context.GetTexture(kOriginTex);
    if (!originTex) return DrawClear(context);
    const TexelView origin = originTex->View();
    const RenderTexture& dest = context.destination();
    const int w = dest.width(), h = dest.height();
    const GlowTerms terms(context);
    const TexelView glow = glowTexture ? glowTexture->View() : TexelView{};
    context.DrawPixels([&](int x, int y, float u, float v) {
        Color o = origin.At(x, y, u, v, w, h);
        if (!glowTexture) return o;
        Color g = terms.WithDirt(terms.Tinted(glow.Bilinear(u, v)), u, v);
        return Color(o.r + g.r, o.g + g.g, o.b + g.b, o.a);
    });
}

void FantasticComposite(PassContext& context) {
    TexturePtr blurTexture = context.source();
    TexturePtr glowTexture = context.GetTexture(kGlowTex);
    TexturePtr originTex = context.GetTexture(kOriginTex);
    if (!originTex) return DrawClear(context);
    const TexelView origin = originTex->View();
    const RenderTexture& dest = context.destination();
    const int w = dest.width(), h = dest.height();
    const GlowTerms terms(context);
    const Vector4 filtering = context.GetVector(kFilteringParams);
    const Color fantasticTint = context.GetColor(kFantasticTint);
    const float fantasticIntensity = context.GetFloat(kFantasticIntensity);
    const float fullScreen = context.GetFloat(kFullScreenBloomIntensity);
    const TexelView glowTex = glowTexture ? glowTexture->View() : TexelView{};
    const TexelView blurTex = blurTexture ? blurTexture->View() : TexelView{};
    context.DrawPixels([&](int x, int y, float u, float v) {
        Color o = origin.At(x, y, u, v, w, h);
        Color glow = glowTexture ? terms.Tinted(glowTex.Bilinear(u, v)) : Color::clear();
        Color c(o.r + glow.r, o.g + glow.g, o.b + glow.b, o.a);
        if (blurTexture) {
            Color b = blurTex.Bilinear(u, v);
            b = Color(b.r * fantasticTint.r, b.g * fantasticTint.g, b.b * fantasticTint.b, 1.0f);
            // The soft full-screen veil, then the blur's own glow where it is bright.
            c = Color(c.r + (b.r - c.r) * fullScreen, c.g + (b.g - c.g) * fullScreen, c.b + (b.b - c.b) * fullScreen,
                      o.a);
            Color fg = SoftThreshold(b, filtering.z, filtering.w) * fantasticIntensity;
            glow = Color(glow.r + fg.r, glow.g + fg.g, glow.b + fg.b, 0.0f);
            c = Color(c.r + fg.r, c.g + fg.g, c.b + fg.b, o.a);
        }
        Color dirt = terms.WithDirt(glow, u, v);
        return Color(c.r + dirt.r - glow.r, c.g + dirt.g - glow.g, c.b + dirt.b - glow.b, o.a);
    });
}

[[maybe_unused]] const bool registered = [] {
    Shader::Register(std::make_shared<Shader>(
        "Custom/VornBloom", std::vector<Shader::Pass>{{"Prefilter", Prefilter},
                                                      {"Downsample", Downsample},
                                                      {"FantasyUpsample", FantasyUpsample},
                                                      {"GlowUpsample", GlowUpsample},
                                                      {"Composite", Composite},
                                                      {"FantasticComposite", FantasticComposite}}));
    return true;
}();

}  // namespace

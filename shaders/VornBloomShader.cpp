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

// The ids are looked up once, during static initialisation, so the passes fetch their inputs by
// integer.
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

// Fallback for a pass that lacks the texture it can't work without. It still writes the
// destination, so a later pass that samples it reads clear rather than old content.
void DrawClear(PassContext& context) {
    context.DrawPixels([](int, int, float, float) { return Color::clear(); });
}

// The share of a colour above the threshold, with a quadratic knee below it.
Color SoftThreshold(Color c, float threshold, float knee) {
    const float brightness = Max3(c.r, c.g, c.b);
    // With threshold 1 and knee 0.5 the curve starts at brightness 0.5; at 1 soft is 0.5, which
    // the next line turns into about 0.125, and at 1.5 it reaches about 0.5 and meets brightness -
    // threshold. knee must not be negative, because std::clamp needs its lower bound at or below
    // its upper one.
    float soft = std::clamp(brightness - threshold + knee, 0.0f, 2.0f * knee);
    // The small addend keeps the division finite for a knee of 0, where soft is 0 too and the
    // curve becomes a hard threshold.
    soft = soft * soft / (4.0f * knee + 1e-4f);
    // One factor for the three channels keeps their ratios, and so the hue. The floor under the
    // divisor keeps black from dividing by zero.
    const float multiplier = std::max(brightness - threshold, soft) / std::max(brightness, 1e-4f);
    return Color(c.r * multiplier, c.g * multiplier, c.b * multiplier, 1.0f);
}

void Prefilter(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    const TexelView src = source->View();
    const RenderTexture& dest = context.destination();
    const Vector4 filtering = context.GetVector(kFilteringParams);
    // A clamp of 0 or less selects the fixed limit, since Sanitize with a limit of 0 would turn
    // the whole glow black.
    const float clampMax = filtering.y > 0.0f ? filtering.y : 65472.0f;
    const float threshold = filtering.z;
    const float knee = filtering.w;
    // A quarter of a destination pixel puts the four diagonal taps at the centres of its
    // quadrants. Going from 1920 to 960 wide, that is half a source texel either way, so the taps
    // fall on texel centres.
    const float dx = 0.25f / static_cast<float>(dest.width());
    const float dy = 0.25f / static_cast<float>(dest.height());
    const OffsetTaps taps(src, dest.width(), dx, dy, false);
    using O = OffsetTaps;
    context.DrawRows([&](int, float v) {
        // rows lives in the outer lambda, which returns before its row is shaded, so the inner one
        // must copy it; what is captured by reference belongs to Prefilter and outlasts the draw.
        const O::Rows rows = taps.RowsAt(v);
        return [&, rows](int x, float) {
            Color c = taps(x, rows, O::M, O::M) + taps(x, rows, O::P, O::M) + taps(x, rows, O::M, O::P) +
                      taps(x, rows, O::P, O::P);
            c = c * 0.25f;
            // Done after averaging and before the threshold: a NaN or infinite texel would
            // otherwise spread through later blur levels. NaN and negatives become 0, positive
            // infinity becomes clampMax.
            c = Color(Sanitize(c.r, clampMax), Sanitize(c.g, clampMax), Sanitize(c.b, clampMax), 1.0f);
            return SoftThreshold(c, threshold, knee);
        };
    });
}

void Downsample(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    const TexelView src = source->View();
    const RenderTexture& dest = context.destination();
    const float offset = context.GetFloat(kBlurOffset);
    // Going from 1000 to 500, HalfTexel gives half a source texel; from 1000 to 250 it gives a
    // whole one, so a steeper reduction spreads its taps. An offset of 0 would put every tap on
    // the centre.
    const float hx = HalfTexel(src.width, dest.width()) * offset;
    const float hy = HalfTexel(src.height, dest.height()) * offset;
    DrawDualFilter(context, src, hx, hy, false);
}

void FantasyUpsample(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    const TexelView src = source->View();
    const float offset = context.GetFloat(kBlurOffset);
    // The step comes from the source size alone, without HalfTexel's widening. The edge taps lie
    // at twice this distance, a full source texel when _BlurOffset is 1.
    const float hx = 0.5f / static_cast<float>(src.width) * offset;
    const float hy = 0.5f / static_cast<float>(src.height) * offset;
    DrawDualFilter(context, src, hx, hy, true);
}

// 3x3 tent (1 2 1 / 2 4 2 / 1 2 1, over 16) of the offset taps, from blended rows.
template <class Taps>
[[gnu::always_inline]] inline Lanes TentTaps(const Taps& t, int x) {
    using O = OffsetTaps;
    // The weights add up to 4 + 4 * 2 + 4 * 1 = 16, so an even area keeps its brightness. M2 and
    // P2 aren't read, so a narrow tap set and three blended rows suffice.
    Lanes sum = Scale(t(x, O::C, O::C), 4.0f);
    Lanes edges = Add(Add(Add(t(x, O::M, O::C), t(x, O::P, O::C)), t(x, O::C, O::M)), t(x, O::C, O::P));
    sum = Add(sum, Scale(edges, 2.0f));
    sum = Add(Add(Add(Add(sum, t(x, O::M, O::M)), t(x, O::P, O::M)), t(x, O::M, O::P)), t(x, O::P, O::P));
    return Scale(sum, 1.0f / 16.0f);
}

void GlowUpsample(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) return DrawClear(context);
    TexturePtr lowMip = context.GetTexture(kSourceTexLowMip);
    const TexelView high = source->View();
    const RenderTexture& dest = context.destination();
    const float scatter = context.GetVector(kFilteringParams).x;
    // Halved, so a _BlurOffset of 1 places the tent's outer taps half a low-level texel from the
    // centre.
    const float offset = context.GetFloat(kBlurOffset) * 0.5f;
    const int w = dest.width(), h = dest.height();
    if (!lowMip) {
        context.DrawPixels([&](int x, int y, float u, float v) { return high.At(x, y, u, v, w, h); });
        return;
    }
    const TexelView low = lowMip->View();
    const float dx = offset / static_cast<float>(low.width);
    const float dy = offset / static_cast<float>(low.height);
    const OffsetTaps taps(low, w, dx, dy, false);
    if (low.data) {
        TexelCodec::WithPrecision(low.precision, [&](auto lowPrecision) {
            constexpr ChannelPrecision P = decltype(lowPrecision)::value;
            context.DrawRows([&](int y, float v) {
                // Three rows, for C, M and P, stored one after another. The block belongs to the
                // worker thread and is reused, so they hold just until that thread calls
                // RowScratch again.
                Lanes* scratch = RowScratch(3 * static_cast<std::size_t>(low.width));
                const BlendedRows<P> rows(taps, taps.RowsAt(v), 3, low, scratch);
                return [&, rows, y, v](int x, float u) {
                    Color hi = high.At(x, y, u, v, w, h);
                    Color lo = ToColor(TentTaps(rows, x));
                    // A scatter of 0 keeps the high level and 1 gives the low one; 0.2 and 0.6 at
                    // 0.7 give 0.48. Values outside 0..1 extrapolate, as nothing clamps here.
                    Color c = Color::LerpUnclamped(hi, lo, scatter);
                    c.a = 1.0f;
                    return c;
                };
            });
        });
        return;
    }
    // A level without storage reads its clear value at every tap.
    context.DrawPixels([&](int x, int y, float u, float v) {
        Color c = Color::LerpUnclamped(high.At(x, y, u, v, w, h), low.empty, scatter);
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
        // The switch counts only together with a texture, so WithDirt can sample dirt without a
        // check of its own.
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
        // Dirt is multiplied by the glow, so it shows just where there is light: glow 0.4, dirt
        // 0.5 and intensity 2 give 0.8.
        return Color(glow.r + glow.r * d.r * dirtIntensity, glow.g + glow.g * d.g * dirtIntensity,
                     glow.b + glow.b * d.b * dirtIntensity, 0.0f);
    }
};

void Composite(PassContext& context) {
    // The pass's source is the glow, which may be missing; the picture itself is _OriginTex, and
    // its absence clears the destination.
    TexturePtr glowTexture = context.source();
    TexturePtr originTex = context.GetTexture(kOriginTex);
    if (!originTex) return DrawClear(context);
    const TexelView origin = originTex->View();
    const RenderTexture& dest = context.destination();
    const int w = dest.width(), h = dest.height();
    const GlowTerms terms(context);
    const TexelView glowView = glowTexture ? glowTexture->View() : TexelView{};
    TapColumns glow;
    glow.Build(glowView, w, 0.0f);
    // The direct row and texel addressing below needs storage in both textures and an origin of
    // exactly the destination's size, or x and y would index the wrong texels.
    if (glowView.data && origin.data && origin.SameSize(w, h)) {
        // The usual case, made for the two textures' precisions: the glow's rows blended once
        // per destination row, the origin read texel for texel.
        TexelCodec::WithPrecision(glowView.precision, [&](auto glowPrecision) {
            TexelCodec::WithPrecision(origin.precision, [&](auto originPrecision) {
                constexpr ChannelPrecision GP = decltype(glowPrecision)::value;
                constexpr ChannelPrecision OP = decltype(originPrecision)::value;
                context.DrawRows([&](int y, float v) {
                    Lanes* glowRow = RowScratch(static_cast<std::size_t>(glowView.width));
                    BlendRow<GP>(glow.RowAt(v), glowView, glowRow);
                    const std::byte* originRow = origin.Row(y);
                    return [&, glowRow, originRow, v](int x, float u) {
                        const std::byte* texel = originRow + static_cast<std::size_t>(x) * origin.stride;
                        const Color o = ToColor(TexelCodec::LoadLanes<OP>(texel));
                        const Color sample = ToColor(glow.SampleBlended(x, glowRow));
                        const Color g = terms.WithDirt(terms.Tinted(sample), u, v);
                        return Color(o.r + g.r, o.g + g.g, o.b + g.b, o.a);
                    };
                });
            });
        });
        return;
    }
    context.DrawRows([&](int y, float v) {
        const TapColumns::RowTap glowRow = glow.RowAt(v);
        return [&, glowRow, y, v](int x, float u) {
            Color o = origin.At(x, y, u, v, w, h);
            if (!glowTexture) return o;
            Color g = terms.WithDirt(terms.Tinted(glow.Sample(x, glowRow)), u, v);
            return Color(o.r + g.r, o.g + g.g, o.b + g.b, o.a);
        };
    });
}

// Builds the pixel in a fixed order: origin plus tinted glow, veil towards the blur, the blur's
// thresholded glow, then dirt. The veil thus dims the first glow but not what is added after it.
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
    TapColumns glowTex, blurTex;
    glowTex.Build(glowTexture ? glowTexture->View() : TexelView{}, w, 0.0f);
    blurTex.Build(blurTexture ? blurTexture->View() : TexelView{}, w, 0.0f);
    context.DrawRows([&](int y, float v) {
        const TapColumns::RowTap glowRow = glowTex.RowAt(v), blurRow = blurTex.RowAt(v);
        return [&, glowRow, blurRow, y, v](int x, float u) {
            Color o = origin.At(x, y, u, v, w, h);
            Color glow = glowTexture ? terms.Tinted(glowTex.Sample(x, glowRow)) : Color::clear();
            Color c(o.r + glow.r, o.g + glow.g, o.b + glow.b, o.a);
            if (blurTexture) {
                Color b = blurTex.Sample(x, blurRow);
                // Tinted before both uses, so the tint also decides how much of the blur passes
                // the threshold.
                b = Color(b.r * fantasticTint.r, b.g * fantasticTint.g, b.b * fantasticTint.b, 1.0f);
                // The soft full-screen veil, then the blur's own glow where it is bright.
                c = Color(c.r + (b.r - c.r) * fullScreen, c.g + (b.g - c.g) * fullScreen, c.b + (b.b - c.b) * fullScreen,
                          o.a);
                Color fg = SoftThreshold(b, filtering.z, filtering.w) * fantasticIntensity;
                // Added to glow as well as to c, so the dirt responds to both glows.
                glow = Color(glow.r + fg.r, glow.g + fg.g, glow.b + fg.b, 0.0f);
                c = Color(c.r + fg.r, c.g + fg.g, c.b + fg.b, o.a);
            }
            Color dirt = terms.WithDirt(glow, u, v);
            // WithDirt returns the glow plus its dirt, and the glow has already gone into c, so
            // taking glow off leaves the dirt alone: 0.6 - 0.4 adds 0.2.
            return Color(c.r + dirt.r - glow.r, c.g + dirt.g - glow.g, c.b + dirt.b - glow.b, o.a);
        };
    });
}

// Exists for the side effect of its initialiser, which registers the shader during static
// initialisation. The list's order gives the passes the numbers described at the top, so entries
// must keep their places.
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

#pragma once
// Texel storage typed by format, the conversions at its edges, and the inline view that kernels
// sample through.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__F16C__)
#include <immintrin.h>
#endif

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"

namespace Engine::Gfx {

// How a format keeps what is stored into it: how many channels and at which precision.
// 8-bit channels clamp to [0, 1] and round to 1/255; half channels round to half precision and
// keep at most 65504 in magnitude (a value beyond, infinity included, stores as +-65504); float
// channels keep the value.
enum class ChannelPrecision { Unorm8, Half, Float };
struct StorageRule {
    int channels = 4;  // 1: r only (g = b = 0, a = 1), 3: rgb (a = 1), 4: rgba
    ChannelPrecision precision = ChannelPrecision::Unorm8;
    // What a store of c reads back as.
    VORN_ENGINE_API Color Apply(Color c) const;
};

// Bytes of one texel: 8-bit formats keep four bytes, half formats four halves, float formats
// four floats.
constexpr std::size_t BytesPerTexel(ChannelPrecision p) {
    return p == ChannelPrecision::Unorm8 ? 4 : (p == ChannelPrecision::Half ? 8 : 16);
}

namespace TexelCodec {

VORN_ENGINE_API extern const std::array<float, 256> kUnorm8ToFloat;
// 65536 entries, made on first use.
VORN_ENGINE_API const float* HalfTable();

inline std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Round to nearest, ties to even, for 0 <= t < 2^23.
inline float RoundEven(float t) { return (t + 8388608.0f) - 8388608.0f; }

inline std::uint8_t ToUnorm8(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(RoundEven(v * 255.0f));
}

// Nearest half (ties to even). Beyond the half range, infinity included, it is the largest half
// of that sign: a stored infinity would turn the blends of bilinear samples into NaN.
inline std::uint16_t ToHalf(float f) {
    const std::uint32_t x = Bits(f);
    const auto sign = static_cast<std::uint16_t>((x >> 16) & 0x8000u);
    const std::uint32_t ax = x & 0x7fffffffu;
    if (ax > 0x7f800000u) return static_cast<std::uint16_t>(sign | 0x7e00u);    // NaN
    if (ax >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7bffu);  // >= 65520: 65504
    if (ax < 0x38800000u) {  // below 2^-14: multiples of 2^-24
        float a;
        std::memcpy(&a, &ax, 4);
        return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(RoundEven(a * 16777216.0f)));
    }
    const std::uint32_t r = ax + 0x0fffu + ((ax >> 13) & 1u) - 0x38000000u;
    return static_cast<std::uint16_t>(sign | (r >> 13));
}

inline float FromUnorm8(std::uint8_t b) { return kUnorm8ToFloat[b]; }
inline float FromHalf(std::uint16_t h) { return HalfTable()[h]; }

// One texel of a precision, decoded by the scalar rules.
template <ChannelPrecision P>
inline Color DecodeAs(const std::byte* p) {
    if constexpr (P == ChannelPrecision::Unorm8) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(p);
        return {FromUnorm8(b[0]), FromUnorm8(b[1]), FromUnorm8(b[2]), FromUnorm8(b[3])};
    } else if constexpr (P == ChannelPrecision::Half) {
        std::uint16_t h[4];
        std::memcpy(h, p, 8);
        return {FromHalf(h[0]), FromHalf(h[1]), FromHalf(h[2]), FromHalf(h[3])};
    } else {
        Color c;
        std::memcpy(&c, p, 16);
        return c;
    }
}

// Four channels in one register where the machine converts halves in hardware, else a Color;
// either way the same values, lane by lane, as Color's own arithmetic.
#if defined(__F16C__)
using Lanes = __m128;
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
inline Lanes Scale(Lanes a, float s) { return _mm_mul_ps(a, _mm_set1_ps(s)); }
// x + (y - x) * t, like Color::LerpUnclamped.
inline Lanes Lerp(Lanes x, Lanes y, float t) { return _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(y, x), _mm_set1_ps(t))); }
inline Color ToColor(Lanes v) {
    float f[4];
    _mm_storeu_ps(f, v);
    return {f[0], f[1], f[2], f[3]};
}
inline Lanes ToLanes(Color c) { return _mm_setr_ps(c.r, c.g, c.b, c.a); }

template <ChannelPrecision P>
inline Lanes LoadLanes(const std::byte* p) {
    if constexpr (P == ChannelPrecision::Unorm8) {
        // k / 255 through a double product: the same float as the division for every byte.
        std::int32_t v;
        std::memcpy(&v, p, 4);
        const __m128i bytes = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
        return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(bytes), _mm256_set1_pd(1.0 / 255.0)));
    } else if constexpr (P == ChannelPrecision::Half) {
        return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    } else {
        return _mm_loadu_ps(reinterpret_cast<const float*>(p));
    }
}

inline void Store4(__m128 v, ChannelPrecision precision, std::byte* p) {
    switch (precision) {
        case ChannelPrecision::Unorm8: {
            // max first: a NaN lane takes the 0.
            v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
            const __m128i i = _mm_cvtps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
            const std::int32_t b = _mm_cvtsi128_si32(packed);
            std::memcpy(p, &b, 4);
            return;
        }
        case ChannelPrecision::Half: {
            // Into the half range first, as ToHalf does; the bound first in max and min, so that a
            // NaN lane stays NaN.
            const __m128 largest = _mm_set1_ps(65504.0f);
            v = _mm_min_ps(largest, _mm_max_ps(_mm_set1_ps(-65504.0f), v));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT));
            return;
        }
        case ChannelPrecision::Float: _mm_storeu_ps(reinterpret_cast<float*>(p), v); return;
    }
}
#else
using Lanes = Color;
inline Lanes Add(Lanes a, Lanes b) { return a + b; }
inline Lanes Scale(Lanes a, float s) { return a * s; }
inline Lanes Lerp(Lanes x, Lanes y, float t) { return Color::LerpUnclamped(x, y, t); }
inline Color ToColor(Lanes v) { return v; }
inline Lanes ToLanes(Color c) { return c; }
template <ChannelPrecision P>
inline Lanes LoadLanes(const std::byte* p) {
    return DecodeAs<P>(p);
}
#endif

// Calls f with std::integral_constant<ChannelPrecision, p>, so that a loop over texels is made
// for one precision.
template <class F>
inline decltype(auto) WithPrecision(ChannelPrecision p, F&& f) {
    using CP = ChannelPrecision;
    switch (p) {
        case CP::Half: return f(std::integral_constant<CP, CP::Half>{});
        case CP::Float: return f(std::integral_constant<CP, CP::Float>{});
        default: return f(std::integral_constant<CP, CP::Unorm8>{});
    }
}

inline Color Decode(const std::byte* p, ChannelPrecision precision) {
    return WithPrecision(precision, [p](auto P) { return ToColor(LoadLanes<decltype(P)::value>(p)); });
}

// The channels a rule keeps; the others read g = b = 0 and a = 1.
inline Color KeepChannels(Color c, int channels) {
    if (channels == 1) return {c.r, 0.0f, 0.0f, 1.0f};
    if (channels == 3) return {c.r, c.g, c.b, 1.0f};
    return c;
}

inline void Encode(Color c, const StorageRule& rule, std::byte* p) {
    c = KeepChannels(c, rule.channels);
#if defined(__F16C__)
    Store4(ToLanes(c), rule.precision, p);
    return;
#endif
    switch (rule.precision) {
        case ChannelPrecision::Unorm8: {
            const std::uint8_t b[4] = {ToUnorm8(c.r), ToUnorm8(c.g), ToUnorm8(c.b), ToUnorm8(c.a)};
            std::memcpy(p, b, 4);
            return;
        }
        case ChannelPrecision::Half: {
            const std::uint16_t h[4] = {ToHalf(c.r), ToHalf(c.g), ToHalf(c.b), ToHalf(c.a)};
            std::memcpy(p, h, 8);
            return;
        }
        case ChannelPrecision::Float: std::memcpy(p, &c, 16); return;
    }
}

// A run of colours into a row of texels.
inline void EncodeRun(const Color* colors, int count, const StorageRule& rule, std::byte* out) {
    const std::size_t stride = BytesPerTexel(rule.precision);
#if defined(__F16C__)
    if (rule.channels == 4 && rule.precision == ChannelPrecision::Unorm8) {
        // Four texels a step, clamped and rounded as Store4 does.
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f);
        auto quantize = [&](Color c) {
            return _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(ToLanes(c), zero), one), scale));
        };
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i lo = _mm_packs_epi32(quantize(colors[i]), quantize(colors[i + 1]));
            const __m128i hi = _mm_packs_epi32(quantize(colors[i + 2]), quantize(colors[i + 3]));
            auto* dst = reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(i) * 4);
            _mm_storeu_si128(dst, _mm_packus_epi16(lo, hi));
        }
        for (; i < count; ++i) Store4(ToLanes(colors[i]), rule.precision, out + static_cast<std::size_t>(i) * 4);
        return;
    }
    if (rule.channels == 4) {
        for (int i = 0; i < count; ++i)
            Store4(ToLanes(colors[i]), rule.precision, out + static_cast<std::size_t>(i) * stride);
        return;
    }
#endif
    switch (rule.precision) {
        case ChannelPrecision::Unorm8:
            for (int i = 0; i < count; ++i) {
                const Color c = KeepChannels(colors[i], rule.channels);
                auto* b = reinterpret_cast<std::uint8_t*>(out + i * stride);
                b[0] = ToUnorm8(c.r), b[1] = ToUnorm8(c.g), b[2] = ToUnorm8(c.b), b[3] = ToUnorm8(c.a);
            }
            return;
        case ChannelPrecision::Half:
            for (int i = 0; i < count; ++i) {
                const Color c = KeepChannels(colors[i], rule.channels);
                const std::uint16_t h[4] = {ToHalf(c.r), ToHalf(c.g), ToHalf(c.b), ToHalf(c.a)};
                std::memcpy(out + i * stride, h, 8);
            }
            return;
        case ChannelPrecision::Float:
            for (int i = 0; i < count; ++i) {
                const Color c = KeepChannels(colors[i], rule.channels);
                std::memcpy(out + i * stride, &c, 16);
            }
            return;
    }
}

}  // namespace TexelCodec

// One block of texels, rows from the bottom up, each row left to right. Blocks come from and go
// back to a process-wide pool keyed by size and format, so a steady frame loop takes no new
// memory; the pool ages idle blocks once per frame.
class VORN_ENGINE_API TexelStorage {
public:
    TexelStorage() = default;
    ~TexelStorage() { Reset(); }
    TexelStorage(TexelStorage&& other) noexcept { Swap(other); }
    TexelStorage& operator=(TexelStorage&& other) noexcept {
        if (this != &other) {
            Reset();
            Swap(other);
        }
        return *this;
    }
    TexelStorage(const TexelStorage&) = delete;
    TexelStorage& operator=(const TexelStorage&) = delete;

    // A block for width x height texels of this precision; its content is undefined.
    static TexelStorage Acquire(int width, int height, ChannelPrecision precision);

    bool empty() const { return data_ == nullptr; }
    std::byte* data() { return data_; }
    const std::byte* data() const { return data_; }
    std::size_t bytes() const { return bytes_; }
    int width() const { return width_; }
    int height() const { return height_; }
    ChannelPrecision precision() const { return precision_; }

    // Gives the block back to the pool.
    void Reset();
    void Swap(TexelStorage& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(bytes_, other.bytes_);
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
        std::swap(precision_, other.precision_);
    }
    // A copy in a block of its own.
    TexelStorage Clone() const;

    // Blocks newly allocated since the start of the process (reuse from the pool not counted).
    static std::uint64_t AllocationCount();
    // Bytes of idle blocks the pool keeps.
    static std::size_t IdleBytes();
    // Ends a frame of the pool: blocks idle for more than a few frames are freed.
    static void AgePool();
    // Frees every idle block.
    static void TrimPool();

private:
    std::byte* data_ = nullptr;
    std::size_t bytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    ChannelPrecision precision_ = ChannelPrecision::Unorm8;
};

// What kernels sample: a texture's device texels with its filter and wrap modes, read inline.
struct TexelView {
    const std::byte* data = nullptr;
    int width = 1;
    int height = 1;
    std::size_t stride = 4;  // bytes per texel
    ChannelPrecision precision = ChannelPrecision::Unorm8;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    FilterMode filterMode = FilterMode::Bilinear;
    Color empty;  // what a texture without storage reads

    bool SameSize(int w, int h) const { return width == w && height == h; }

    // (x, y) inside the texture.
    Color Fetch(int x, int y) const {
        return TexelCodec::Decode(data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * stride,
                                  precision);
    }
    int WrapX(int x) const { return Wrap(x, width); }
    int WrapY(int y) const { return Wrap(y, height); }

    Color Load(int x, int y) const { return data ? Fetch(WrapX(x), WrapY(y)) : empty; }

    Color Point(float u, float v) const {
        if (!data) return empty;
        u = Reduce(u);
        v = Reduce(v);
        const int x = FloorToInt(u * static_cast<float>(width));
        const int y = FloorToInt(v * static_cast<float>(height));
        return Fetch(WrapX(x), WrapY(y));
    }

    // One axis of a bilinear sample: the two texels (offsets along the axis) and the weight.
    struct AxisTap {
        int a = 0, b = 0;
        float t = 0;
    };
    AxisTap AxisFor(float c, int size) const {
        c = Reduce(c);
        const float p = c * static_cast<float>(size) - 0.5f;
        const int i0 = FloorToInt(p);
        return {Wrap(i0, size), Wrap(i0 + 1, size), p - static_cast<float>(i0)};
    }

    // A bilinear sample from the two rows and two columns it reads.
    template <ChannelPrecision P>
    TexelCodec::Lanes BlendAs(const std::byte* rowA, const std::byte* rowB, std::size_t colA, std::size_t colB,
                              float tx, float ty) const {
        using namespace TexelCodec;
        // Down the columns first, so that a row of such blends can be shared by many samples.
        const Lanes left = Lerp(LoadLanes<P>(rowA + colA), LoadLanes<P>(rowB + colA), ty);
        const Lanes right = Lerp(LoadLanes<P>(rowA + colB), LoadLanes<P>(rowB + colB), ty);
        return Lerp(left, right, tx);
    }
    Color Blend(const std::byte* rowA, const std::byte* rowB, std::size_t colA, std::size_t colB, float tx,
                float ty) const {
        return TexelCodec::WithPrecision(precision, [&](auto P) {
            return TexelCodec::ToColor(BlendAs<decltype(P)::value>(rowA, rowB, colA, colB, tx, ty));
        });
    }

    const std::byte* Row(int y) const {
        return data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * stride;
    }

    Color Bilinear(float u, float v) const {
        if (!data) return empty;
        const AxisTap x = AxisFor(u, width);
        const AxisTap y = AxisFor(v, height);
        return Blend(Row(y.a), Row(y.b), static_cast<std::size_t>(x.a) * stride, static_cast<std::size_t>(x.b) * stride,
                     x.t, y.t);
    }

    Color Sample(float u, float v) const { return filterMode == FilterMode::Point ? Point(u, v) : Bilinear(u, v); }

    // The texel under a destination pixel when the sizes match (exact), else a bilinear sample.
    Color At(int x, int y, float u, float v, int destW, int destH) const {
        return SameSize(destW, destH) ? Load(x, y) : Bilinear(u, v);
    }

private:
    // floor for the reduced coordinates, whose range int holds exactly.
    static int FloorToInt(float c) {
        const int i = static_cast<int>(c);
        return c < static_cast<float>(i) ? i - 1 : i;
    }
    int Wrap(int i, int size) const {
        if (wrapMode == TextureWrapMode::Repeat) {
            const int m = i % size;
            return m < 0 ? m + size : m;
        }
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    }
    // Brings a coordinate into a range where float-to-int conversion is exact and cannot
    // overflow: [0, 1) for repeat, [-1, 2] for clamp (everything outside reads the edge anyway).
    float Reduce(float c) const {
        if (!std::isfinite(c)) return 0.0f;
        if (wrapMode == TextureWrapMode::Repeat) return c - std::floor(c);
        return std::clamp(c, -1.0f, 2.0f);
    }
};

// Bilinear samples of one texture at a fixed offset from the centres of a destination's
// pixels, with the work that depends only on the column or only on the row done once: the
// same values TexelView::Bilinear gives at ((x + 0.5) / destWidth + du, (y + 0.5) / destHeight + dv).
class TapColumns {
public:
    // du and dv are added to the pixel centre's coordinates.
    void Build(const TexelView& source, int destWidth, float du) {
        view_ = source;
        columns_.resize(static_cast<std::size_t>(destWidth));
        const float invW = 1.0f / static_cast<float>(destWidth);
        for (int x = 0; x < destWidth; ++x) {
            const TexelView::AxisTap t = source.AxisFor((static_cast<float>(x) + 0.5f) * invW + du, source.width);
            columns_[static_cast<std::size_t>(x)] = {static_cast<std::size_t>(t.a) * source.stride,
                                                     static_cast<std::size_t>(t.b) * source.stride, t.t, t.a, t.b};
        }
    }
    struct RowTap {
        const std::byte* a = nullptr;
        const std::byte* b = nullptr;
        float t = 0;
    };
    // The rows a sample at v (already offset) reads.
    RowTap RowAt(float v) const {
        if (!view_.data) return {};
        const TexelView::AxisTap t = view_.AxisFor(v, view_.height);
        return {view_.Row(t.a), view_.Row(t.b), t.t};
    }
    Color Sample(int x, const RowTap& row) const {
        if (!view_.data) return view_.empty;
        const Column& c = columns_[static_cast<std::size_t>(x)];
        return view_.Blend(row.a, row.b, c.a, c.b, c.t, row.t);
    }
    // The same from a source row already blended down its two rows, one entry per source column.
    [[gnu::always_inline]] TexelCodec::Lanes SampleBlended(int x, const TexelCodec::Lanes* row) const {
        const Column& c = columns_[static_cast<std::size_t>(x)];
        return TexelCodec::Lerp(row[c.ia], row[c.ib], c.t);
    }
    const TexelView& view() const { return view_; }

private:
    struct Column {
        std::size_t a, b;  // byte offsets in a row
        float t;
        int ia, ib;  // texel indices
    };
    TexelView view_;
    std::vector<Column> columns_;
};

}  // namespace Engine::Gfx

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

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"

namespace Engine::Gfx {

// How a format keeps what is stored into it: how many channels and at which precision.
// 8-bit channels clamp to [0, 1] and round to 1/255; half channels round to half precision
// (at most 65504); float channels keep the value.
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
VORN_ENGINE_API extern const std::array<float, 65536> kHalfToFloat;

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

// Nearest half (ties to even); beyond the half range it is infinity, like a half store.
inline std::uint16_t ToHalf(float f) {
    const std::uint32_t x = Bits(f);
    const auto sign = static_cast<std::uint16_t>((x >> 16) & 0x8000u);
    const std::uint32_t ax = x & 0x7fffffffu;
    if (ax >= 0x7f800000u) return static_cast<std::uint16_t>(sign | (ax > 0x7f800000u ? 0x7e00u : 0x7c00u));
    if (ax >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7c00u);  // >= 65520
    if (ax < 0x38800000u) {  // below 2^-14: multiples of 2^-24
        float a;
        std::memcpy(&a, &ax, 4);
        return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(RoundEven(a * 16777216.0f)));
    }
    const std::uint32_t r = ax + 0x0fffu + ((ax >> 13) & 1u) - 0x38000000u;
    return static_cast<std::uint16_t>(sign | (r >> 13));
}

inline float FromUnorm8(std::uint8_t b) { return kUnorm8ToFloat[b]; }
inline float FromHalf(std::uint16_t h) { return kHalfToFloat[h]; }

inline Color Decode(const std::byte* p, ChannelPrecision precision) {
    switch (precision) {
        case ChannelPrecision::Unorm8: {
            const auto* b = reinterpret_cast<const std::uint8_t*>(p);
            return {FromUnorm8(b[0]), FromUnorm8(b[1]), FromUnorm8(b[2]), FromUnorm8(b[3])};
        }
        case ChannelPrecision::Half: {
            std::uint16_t h[4];
            std::memcpy(h, p, 8);
            return {FromHalf(h[0]), FromHalf(h[1]), FromHalf(h[2]), FromHalf(h[3])};
        }
        case ChannelPrecision::Float: {
            Color c;
            std::memcpy(&c, p, 16);
            return c;
        }
    }
    return {};
}

// The channels a rule keeps; the others read g = b = 0 and a = 1.
inline Color KeepChannels(Color c, int channels) {
    if (channels == 1) return {c.r, 0.0f, 0.0f, 1.0f};
    if (channels == 3) return {c.r, c.g, c.b, 1.0f};
    return c;
}

inline void Encode(Color c, const StorageRule& rule, std::byte* p) {
    c = KeepChannels(c, rule.channels);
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

    Color Bilinear(float u, float v) const {
        if (!data) return empty;
        u = Reduce(u);
        v = Reduce(v);
        const float px = u * static_cast<float>(width) - 0.5f;
        const float py = v * static_cast<float>(height) - 0.5f;
        const int x0 = FloorToInt(px);
        const int y0 = FloorToInt(py);
        const float tx = px - static_cast<float>(x0);
        const float ty = py - static_cast<float>(y0);
        const int xa = WrapX(x0), xb = WrapX(x0 + 1);
        const int ya = WrapY(y0), yb = WrapY(y0 + 1);
        const Color bottom = Color::LerpUnclamped(Fetch(xa, ya), Fetch(xb, ya), tx);
        const Color top = Color::LerpUnclamped(Fetch(xa, yb), Fetch(xb, yb), tx);
        return Color::LerpUnclamped(bottom, top, ty);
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

}  // namespace Engine::Gfx

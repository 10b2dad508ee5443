#include "engine/gfx/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Engine::Gfx {

namespace {

float ToUnorm8(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN and negatives
    if (v >= 1.0f) return 1.0f;
    return std::nearbyint(v * 255.0f) / 255.0f;
}

// Rounds a float to the nearest half-precision value (ties to even); overflow goes to infinity
// like a half store.
float ToHalf(float v) {
    if (std::isnan(v) || std::isinf(v)) return v;
    float a = std::fabs(v);
    if (a >= 65520.0f) return std::copysign(INFINITY, v);
    if (a < 6.103515625e-05f) {
        // Subnormal halves are multiples of 2^-24.
        float q = std::nearbyint(a * 16777216.0f) / 16777216.0f;
        return std::copysign(q, v);
    }
    std::uint32_t bits;
    std::memcpy(&bits, &a, 4);
    // Keep 10 mantissa bits, round to nearest even.
    std::uint32_t lsb = (bits >> 13) & 1u;
    bits += 0x0FFFu + lsb;
    bits &= ~0x1FFFu;
    float r;
    std::memcpy(&r, &bits, 4);
    return std::copysign(r, v);
}

}  // namespace

Color StorageRule::Apply(Color c) const {
    auto q = [this](float v) {
        switch (precision) {
            case ChannelPrecision::Unorm8: return ToUnorm8(v);
            case ChannelPrecision::Half: return ToHalf(v);
            case ChannelPrecision::Float: return v;
        }
        return v;
    };
    switch (channels) {
        case 1: return {q(c.r), 0.0f, 0.0f, 1.0f};
        case 3: return {q(c.r), q(c.g), q(c.b), 1.0f};
        default: return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
}

Texture::Texture(int width, int height, StorageRule rule) : width_(width), height_(height), rule_(rule) {
    CheckSize(width, height);
}

Texture::~Texture() = default;

void Texture::CheckSize(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " out of range");
}

void Texture::Resize(int width, int height, StorageRule rule, bool allocate) {
    CheckSize(width, height);
    width_ = width;
    height_ = height;
    rule_ = rule;
    texels_.clear();
    texels_.shrink_to_fit();
    if (allocate) AllocateStorage();
}

void Texture::FreeStorage() {
    texels_.clear();
    texels_.shrink_to_fit();
}

void Texture::AllocateStorage() {
    texels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), rule_.Apply(Color::clear()));
}

void Texture::UploadTexels(std::vector<Color> texels) {
    if (texels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_))
        throw std::invalid_argument("texel count does not match the texture size");
    for (Color& c : texels) c = rule_.Apply(c);
    texels_ = std::move(texels);
}

int Texture::WrapX(int x) const {
    if (wrapMode == TextureWrapMode::Repeat) {
        int m = x % width_;
        return m < 0 ? m + width_ : m;
    }
    return std::clamp(x, 0, width_ - 1);
}

int Texture::WrapY(int y) const {
    if (wrapMode == TextureWrapMode::Repeat) {
        int m = y % height_;
        return m < 0 ? m + height_ : m;
    }
    return std::clamp(y, 0, height_ - 1);
}

Color Texture::Load(int x, int y) const {
    if (texels_.empty()) return rule_.Apply(Color::clear());
    return Fetch(WrapX(x), WrapY(y));
}

namespace {
// Brings a coordinate into a range where float-to-int conversion is exact and cannot overflow:
// [0, 1) for repeat, [-1, 2] for clamp (everything outside reads the edge anyway).
float Reduce(float u, TextureWrapMode mode) {
    if (!std::isfinite(u)) return 0.0f;
    if (mode == TextureWrapMode::Repeat) return u - std::floor(u);
    return std::clamp(u, -1.0f, 2.0f);
}
}  // namespace

Color Texture::SamplePoint(float u, float v) const {
    if (texels_.empty()) return rule_.Apply(Color::clear());
    u = Reduce(u, wrapMode);
    v = Reduce(v, wrapMode);
    int x = static_cast<int>(std::floor(u * static_cast<float>(width_)));
    int y = static_cast<int>(std::floor(v * static_cast<float>(height_)));
    return Fetch(WrapX(x), WrapY(y));
}

Color Texture::SampleBilinear(float u, float v) const { return BilinearOf(texels_, u, v); }

Color Texture::BilinearOf(const std::vector<Color>& texels, float u, float v) const {
    if (texels.empty()) return rule_.Apply(Color::clear());
    auto fetch = [&](int x, int y) { return texels[static_cast<size_t>(y) * width_ + x]; };
    u = Reduce(u, wrapMode);
    v = Reduce(v, wrapMode);
    float px = u * static_cast<float>(width_) - 0.5f;
    float py = v * static_cast<float>(height_) - 0.5f;
    float fx = std::floor(px);
    float fy = std::floor(py);
    float tx = px - fx;
    float ty = py - fy;
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    int xa = WrapX(x0), xb = WrapX(x0 + 1);
    int ya = WrapY(y0), yb = WrapY(y0 + 1);
    Color bottom = Color::LerpUnclamped(fetch(xa, ya), fetch(xb, ya), tx);
    Color top = Color::LerpUnclamped(fetch(xa, yb), fetch(xb, yb), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

Color Texture::Sample(float u, float v) const {
    return filterMode == FilterMode::Point ? SamplePoint(u, v) : SampleBilinear(u, v);
}

}  // namespace Engine::Gfx

#include "engine/gfx/Texture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Engine::Gfx {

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
    texels_.Reset();
    if (allocate) AllocateStorage();
}

void Texture::FreeStorage() { texels_.Reset(); }

void Texture::Fill(TexelStorage& storage, Color color) const {
    std::byte texel[16]{};
    TexelCodec::Encode(color, rule_, texel);
    const std::size_t stride = BytesPerTexel(rule_.precision);
    if (std::all_of(texel, texel + stride, [](std::byte b) { return b == std::byte{0}; })) {
        std::memset(storage.data(), 0, storage.bytes());
        return;
    }
    for (std::size_t off = 0; off < storage.bytes(); off += stride) std::memcpy(storage.data() + off, texel, stride);
}

TexelStorage Texture::ClearedStorage() const {
    TexelStorage s = TexelStorage::Acquire(width_, height_, rule_.precision);
    Fill(s, Color::clear());
    return s;
}

void Texture::AllocateStorage() { texels_ = ClearedStorage(); }

std::vector<Color> Texture::Decoded(const TexelStorage& storage) {
    std::vector<Color> out;
    if (storage.empty()) return out;
    const std::size_t n = static_cast<std::size_t>(storage.width()) * static_cast<std::size_t>(storage.height());
    const std::size_t stride = BytesPerTexel(storage.precision());
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = TexelCodec::Decode(storage.data() + i * stride, storage.precision());
    return out;
}

void Texture::EncodeInto(TexelStorage& storage, std::span<const Color> colors) const {
    TexelCodec::EncodeRun(colors.data(), static_cast<int>(colors.size()), rule_, storage.data());
}

std::vector<Color> Texture::Texels() const { return Decoded(texels_); }

void Texture::UploadTexels(std::span<const Color> texels) {
    if (texels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_))
        throw std::invalid_argument("texel count does not match the texture size");
    if (texels_.empty()) texels_ = TexelStorage::Acquire(width_, height_, rule_.precision);
    EncodeInto(texels_, texels);
}

void Texture::CopyTexelsFrom(const Texture& other) {
    if (other.width_ != width_ || other.height_ != height_ || other.rule_.precision != rule_.precision ||
        other.rule_.channels != rule_.channels)
        throw std::invalid_argument("CopyTexelsFrom: textures differ in size or format");
    if (other.texels_.empty()) {
        texels_.Reset();
        return;
    }
    if (texels_.empty()) texels_ = TexelStorage::Acquire(width_, height_, rule_.precision);
    std::memcpy(texels_.data(), other.texels_.data(), texels_.bytes());
}

TexelView Texture::ViewOf(const TexelStorage& storage) const {
    TexelView v;
    v.data = storage.data();
    v.width = width_;
    v.height = height_;
    v.stride = BytesPerTexel(rule_.precision);
    v.precision = rule_.precision;
    v.wrapMode = wrapMode;
    v.filterMode = filterMode;
    v.empty = rule_.Apply(Color::clear());
    return v;
}

TexelView Texture::View() const { return ViewOf(texels_); }

}  // namespace Engine::Gfx

/*
 * Keeps the device copy of a texture's texels and moves colours in and out of it through the
 * storage rule. Size, rule and clear value change together, in the constructor or Resize; storage
 * is separate and may be missing until AllocateStorage or an upload supplies it. Writes from
 * colours are encoded by the rule, while CopyTexelsFrom moves raw bytes between textures of equal
 * format. Reads by kernels go through a TexelView that points into the storage.
 */
#include "engine/gfx/Texture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/gfx/Jobs.h"

namespace Engine::Gfx {

// Sets up no storage: a derived constructor has to allocate it, or the texture reads as
// clearValue_.
Texture::Texture(int width, int height, StorageRule rule)
    : width_(width), height_(height), rule_(rule), clearValue_(rule.Apply(Color::clear())) {
    CheckSize(width, height);
}

Texture::~Texture() = default;

void Texture::CheckSize(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " out of range");
}

// The size check comes first, so a bad size throws with the old texture intact. Old texels are
// dropped even when the size stays the same; with allocate false the caller must supply the new
// storage.
void Texture::Resize(int width, int height, StorageRule rule, bool allocate) {
    CheckSize(width, height);
    width_ = width;
    height_ = height;
    rule_ = rule;
    clearValue_ = rule.Apply(Color::clear());
    texels_.Reset();
    if (allocate) AllocateStorage();
}

void Texture::FreeStorage() { texels_.Reset(); }

void Texture::Fill(TexelStorage& storage, Color color) const {
    // Sixteen bytes hold the widest texel, four floats. The colour is encoded once here and then
    // only copied.
    std::byte texel[16]{};
    TexelCodec::Encode(color, rule_, texel);
    const std::size_t stride = BytesPerTexel(rule_.precision);
    // Tests the encoded bytes, not the colour, because the memset shortcut is right only if the
    // stored form is all zero.
    const bool zero = std::all_of(texel, texel + stride, [](std::byte b) { return b == std::byte{0}; });
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * stride;
    auto fillRows = [&](int y0, int y1) {
        std::byte* begin = storage.data() + static_cast<std::size_t>(y0) * rowBytes;
        const std::size_t bytes = static_cast<std::size_t>(y1 - y0) * rowBytes;
        if (zero) {
            std::memset(begin, 0, bytes);
            return;
        }
        for (std::size_t off = 0; off < bytes; off += stride) std::memcpy(begin + off, texel, stride);
    };
    // Large textures fill in bands of about 256 KiB on the job threads.
    const int grain = static_cast<int>(std::max<std::size_t>(1, (std::size_t{256} << 10) / rowBytes));
    if (grain >= height_) fillRows(0, height_);
    else JobSystem::ParallelFor(0, height_, grain, fillRows);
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

// Does not check the count: callers must match it to the storage. The cast to int holds because
// the largest texture has 16384 * 16384 = 268435456 texels.
void Texture::EncodeInto(TexelStorage& storage, std::span<const Color> colors) const {
    TexelCodec::EncodeRun(colors.data(), static_cast<int>(colors.size()), rule_, storage.data());
}

std::vector<Color> Texture::Texels() const { return Decoded(texels_); }

void Texture::UploadTexels(std::span<const Color> texels) {
    if (texels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_))
        throw std::invalid_argument("texel count does not match the texture size");
    // Acquired without a clearing fill, since the size check above ensures that every texel is
    // overwritten.
    if (texels_.empty()) texels_ = TexelStorage::Acquire(width_, height_, rule_.precision);
    EncodeInto(texels_, texels);
}

void Texture::CopyTexelsFrom(const Texture& other) {
    // Channels must match as well as precision: R8 and RGBA32 texels take the same four bytes, but
    // a raw copy would bring in channels this texture's rule does not keep.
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

// Takes size and format from the texture, not from the storage, so the storage must have been made
// for the current size and rule. The view must not be used after that storage is released or
// replaced.
TexelView Texture::ViewOf(const TexelStorage& storage) const {
    TexelView v;
    v.data = storage.data();
    v.width = width_;
    v.height = height_;
    v.stride = BytesPerTexel(rule_.precision);
    v.precision = rule_.precision;
    v.wrapMode = wrapMode;
    v.filterMode = filterMode;
    v.empty = clearValue_;
    return v;
}

TexelView Texture::View() const { return ViewOf(texels_); }

}  // namespace Engine::Gfx

/*
 * Adds a CPU copy of the texels, cpu_, to the device copy held by the base class. Pixel edits land
 * in cpu_ and reach texels_ on Apply, so the two can differ in between. Both have the same size
 * and precision, which is what lets Apply move or copy raw bytes from one to the other. The pixel
 * accessors throw once the texture is not readable, whereas Reinitialize returns false and
 * AssignDecoded8 works in either state.
 */
#include "engine/gfx/Texture2D.h"

#include <cstring>
#include <stdexcept>

#include "engine/gfx/RenderTexture.h"

namespace Engine::Gfx {

// R8 and RGB24 limit the channels kept, not the bytes per texel. RGBA32 and ARGB32 share one rule,
// so they are stored alike.
StorageRule StorageRuleFor(TextureFormat format) {
    switch (format) {
        case TextureFormat::R8: return {1, ChannelPrecision::Unorm8};
        case TextureFormat::RGB24: return {3, ChannelPrecision::Unorm8};
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32: return {4, ChannelPrecision::Unorm8};
        case TextureFormat::RGBAHalf: return {4, ChannelPrecision::Half};
        case TextureFormat::RGBAFloat: return {4, ChannelPrecision::Float};
    }
    return {};
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(width, height, StorageRuleFor(format)), format_(format), mipChain_(mipChain) {
    AllocateStorage();
    // Cloning the cleared device copy makes both copies start out identical.
    cpu_ = texels_.Clone();
}

void Texture2D::RequireReadable() const {
    if (!readable_) throw std::logic_error("texture '" + name + "' is not readable");
}

// Byte offset into cpu_, after wrapMode has brought the coordinates into range. In a 4-wide 8-bit
// texture, (2, 1) gives (1 * 4 + 2) * 4 = 24; with clamping, x = 9 is treated as x = 3.
std::size_t Texture2D::IndexOf(int x, int y) const {
    const TexelView v = ViewOf(cpu_);
    return (static_cast<size_t>(v.WrapY(y)) * width() + v.WrapX(x)) * BytesPerTexel(storageRule().precision);
}

Color Texture2D::GetPixel(int x, int y) const {
    RequireReadable();
    return TexelCodec::Decode(cpu_.data() + IndexOf(x, y), storageRule().precision);
}

void Texture2D::SetPixel(int x, int y, Color color) {
    RequireReadable();
    TexelCodec::Encode(color, storageRule(), cpu_.data() + IndexOf(x, y));
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    RequireReadable();
    return ViewOf(cpu_).Bilinear(u, v);
}

std::vector<Color> Texture2D::GetPixels() const {
    RequireReadable();
    return Decoded(cpu_);
}

const TexelStorage& Texture2D::ReadableStorage() const {
    RequireReadable();
    return cpu_;
}

void Texture2D::SetPixels(std::span<const Color> colors) {
    RequireReadable();
    if (colors.size() != static_cast<size_t>(width()) * static_cast<size_t>(height()))
        throw std::invalid_argument("SetPixels: colour count does not match the size");
    EncodeInto(cpu_, colors);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors) {
    RequireReadable();
    // Comparing with width() - x avoids the overflow that x + blockWidth could hit. For x = 10 in
    // an 8-wide texture the limit is -2, so even an empty block is refused.
    if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || blockWidth > width() - x ||
        blockHeight > height() - y)
        throw std::out_of_range("SetPixels: block outside the texture");
    if (colors.size() != static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight))
        throw std::invalid_argument("SetPixels: colour count does not match the block");
    const std::size_t stride = BytesPerTexel(storageRule().precision);
    // Source rows are packed blockWidth apart, destination rows width() apart. In an 8-wide 8-bit
    // texture, a block at (2, 1) starts its rows at bytes 40, 72 and so on.
    for (int row = 0; row < blockHeight; ++row)
        TexelCodec::EncodeRun(colors.data() + static_cast<size_t>(row) * blockWidth, blockWidth, storageRule(),
                              cpu_.data() + (static_cast<size_t>(y + row) * width() + x) * stride);
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
    RequireReadable();
    if (makeNoLongerReadable) {
        // Handing the CPU copy over replaces the device copy without duplicating texels. From here
        // on a further Apply throws, and only AssignDecoded8 can make the texture readable again.
        texels_ = std::move(cpu_);
        readable_ = false;
        return;
    }
    if (texels_.empty()) texels_ = TexelStorage::Acquire(width(), height(), storageRule().precision);
    std::memcpy(texels_.data(), cpu_.data(), cpu_.bytes());
}

bool Texture2D::Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipChain_); }

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
    if (!readable_) return false;
    // Throws on a bad size before anything changes, so format_ and mipChain_ are updated only
    // after it succeeds.
    Resize(width, height, StorageRuleFor(format), true);
    format_ = format;
    mipChain_ = mipChain;
    cpu_ = texels_.Clone();
    return true;
}

// Reads the target's device texels and leaves this texture's own device copy alone.
void Texture2D::ReadPixels(RectInt source, int destX, int destY) {
    RequireReadable();
    RenderTexturePtr active = RenderTexture::GetActive();
    if (!active) throw std::logic_error("ReadPixels: no active render target");
    // As in SetPixels, the subtractions keep the sums from overflowing. Past this check every Load
    // coordinate is in range, so the target's wrapMode has no effect.
    if (source.x < 0 || source.y < 0 || source.width < 0 || source.height < 0 ||
        source.width > active->width() - source.x || source.height > active->height() - source.y ||
        destX < 0 || destY < 0 || source.width > width() - destX || source.height > height() - destY)
        throw std::out_of_range("ReadPixels: rectangle outside the textures");
    const TexelView from = active->View();
    const std::size_t stride = BytesPerTexel(storageRule().precision);
    for (int row = 0; row < source.height; ++row)
        for (int col = 0; col < source.width; ++col)
            TexelCodec::Encode(from.Load(source.x + col, source.y + row), storageRule(),
                               cpu_.data() + (static_cast<size_t>(destY + row) * width() + (destX + col)) * stride);
}

// The bytes are stored as given, without passing through the rule, and four per texel are needed
// even for R8 and RGB24: a 3x2 image takes 24. The mipChain_ flag is left as it was.
void Texture2D::AssignDecoded8(int width, int height, TextureFormat format, std::span<const std::uint8_t> rgba,
                               bool readable) {
    const StorageRule rule = StorageRuleFor(format);
    if (rule.precision != ChannelPrecision::Unorm8)
        throw std::invalid_argument("AssignDecoded8: not an 8-bit format");
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        throw std::invalid_argument("AssignDecoded8: byte count does not match the size");
    // Skips allocation because a cleared fill would be overwritten at once by the copy below.
    Resize(width, height, rule, false);
    format_ = format;
    texels_ = TexelStorage::Acquire(width, height, rule.precision);
    std::memcpy(texels_.data(), rgba.data(), rgba.size());
    readable_ = readable;
    if (readable) cpu_ = texels_.Clone();
    else cpu_.Reset();
}

}  // namespace Engine::Gfx

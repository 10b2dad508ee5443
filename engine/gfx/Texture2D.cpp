#include "engine/gfx/Texture2D.h"

#include <stdexcept>

#include "engine/gfx/RenderTexture.h"

namespace Engine::Gfx {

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
    cpu_ = texels_;
}

void Texture2D::RequireReadable() const {
    if (!readable_) throw std::logic_error("texture '" + name + "' is not readable");
}

Color Texture2D::GetPixel(int x, int y) const {
    RequireReadable();
    return cpu_[static_cast<size_t>(WrapY(y)) * width() + WrapX(x)];
}

void Texture2D::SetPixel(int x, int y, Color color) {
    RequireReadable();
    cpu_[static_cast<size_t>(WrapY(y)) * width() + WrapX(x)] = storageRule().Apply(color);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    RequireReadable();
    return BilinearOf(cpu_, u, v);
}

std::vector<Color> Texture2D::GetPixels() const {
    RequireReadable();
    return cpu_;
}

void Texture2D::SetPixels(std::span<const Color> colors) {
    RequireReadable();
    if (colors.size() != cpu_.size()) throw std::invalid_argument("SetPixels: colour count does not match the size");
    for (size_t i = 0; i < colors.size(); ++i) cpu_[i] = storageRule().Apply(colors[i]);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors) {
    RequireReadable();
    if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || blockWidth > width() - x ||
        blockHeight > height() - y)
        throw std::out_of_range("SetPixels: block outside the texture");
    if (colors.size() != static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight))
        throw std::invalid_argument("SetPixels: colour count does not match the block");
    for (int row = 0; row < blockHeight; ++row)
        for (int col = 0; col < blockWidth; ++col)
            cpu_[static_cast<size_t>(y + row) * width() + (x + col)] =
                storageRule().Apply(colors[static_cast<size_t>(row) * blockWidth + col]);
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
    RequireReadable();
    texels_ = cpu_;
    if (makeNoLongerReadable) {
        readable_ = false;
        cpu_.clear();
        cpu_.shrink_to_fit();
    }
}

bool Texture2D::Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipChain_); }

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
    if (!readable_) return false;
    Resize(width, height, StorageRuleFor(format), true);
    format_ = format;
    mipChain_ = mipChain;
    cpu_ = texels_;
    return true;
}

void Texture2D::ReadPixels(RectInt source, int destX, int destY) {
    RequireReadable();
    RenderTexturePtr active = RenderTexture::GetActive();
    if (!active) throw std::logic_error("ReadPixels: no active render target");
    if (source.x < 0 || source.y < 0 || source.width < 0 || source.height < 0 ||
        source.width > active->width() - source.x || source.height > active->height() - source.y ||
        destX < 0 || destY < 0 || source.width > width() - destX || source.height > height() - destY)
        throw std::out_of_range("ReadPixels: rectangle outside the textures");
    for (int row = 0; row < source.height; ++row)
        for (int col = 0; col < source.width; ++col)
            cpu_[static_cast<size_t>(destY + row) * width() + (destX + col)] =
                storageRule().Apply(active->Load(source.x + col, source.y + row));
}

void Texture2D::AssignDecoded(int width, int height, TextureFormat format, std::vector<Color> pixels,
                              bool readable) {
    Resize(width, height, StorageRuleFor(format), false);
    format_ = format;
    UploadTexels(std::move(pixels));
    readable_ = readable;
    if (readable) cpu_ = texels_;
    else {
        cpu_.clear();
        cpu_.shrink_to_fit();
    }
}

}  // namespace Engine::Gfx

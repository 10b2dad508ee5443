#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/gfx/Texture.h"

namespace Engine::Gfx {

enum class TextureFormat { R8, RGB24, RGBA32, ARGB32, RGBAHalf, RGBAFloat };

VORN_ENGINE_API StorageRule StorageRuleFor(TextureFormat format);

// A 2D texture. Readable textures keep a CPU copy: SetPixel/SetPixels write it (through the
// format's storage rule, so LDR formats clamp), GetPixel/GetPixels read it, Apply uploads it to the
// device copy that blits and kernels sample. A non-readable texture has no CPU copy; reading or
// writing its pixels throws std::logic_error.
class VORN_ENGINE_API Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    TextureFormat format() const { return format_; }
    bool isReadable() const { return readable_; }
    // Mipmaps are not kept; the flag is remembered for callers that ask.
    bool mipChain() const { return mipChain_; }

    // Out-of-range coordinates wrap or clamp by wrapMode, for reads and writes.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    // Bilinear sample of the CPU copy.
    Color GetPixelBilinear(float u, float v) const;
    // All pixels, rows from the bottom up.
    std::vector<Color> GetPixels() const;
    // Needs width * height colours (std::invalid_argument).
    void SetPixels(std::span<const Color> colors);
    // A block; it must lie inside the texture and `colors` must hold blockWidth * blockHeight.
    void SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors);

    // Uploads the CPU copy. makeNoLongerReadable drops the CPU copy afterwards.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

    // New size (and format); the content is lost (cleared). Returns false for a non-readable texture.
    bool Reinitialize(int width, int height);
    bool Reinitialize(int width, int height, TextureFormat format, bool mipChain);

    // Copies `source` of the active render target into the CPU copy at (destX, destY); Apply to
    // upload. The rectangle must lie inside both (std::out_of_range); no active target throws
    // std::logic_error.
    void ReadPixels(RectInt source, int destX, int destY);

    // Replaces size, format and both copies (used by the image decoders): 8-bit texels, four
    // bytes each, rows from the bottom up.
    void AssignDecoded8(int width, int height, TextureFormat format, std::span<const std::uint8_t> rgba, bool readable);

    // Bytes the CPU copy holds (0 for a non-readable texture).
    std::size_t ReadableCopyBytes() const { return cpu_.bytes(); }
    // The CPU copy's texels as stored (for the encoders).
    const TexelStorage& ReadableStorage() const;

private:
    void RequireReadable() const;
    std::size_t IndexOf(int x, int y) const;
    TexelStorage cpu_;
    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
};

using Texture2DPtr = std::shared_ptr<Texture2D>;

}  // namespace Engine::Gfx

#pragma once
#include <memory>
#include <string>
#include <vector>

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
    VORN_ENGINE_API Color Apply(Color c) const;
};

// Largest width or height of any texture.
inline constexpr int kMaxTextureSize = 16384;

// Float RGBA texels in rows from the bottom row up, each row left to right. What kernels and
// blits read is the texture's device copy (the texels); a Texture2D also keeps a CPU copy that
// SetPixel writes and Apply uploads.
class VORN_ENGINE_API Texture {
public:
    virtual ~Texture();
    // std::invalid_argument unless 1 <= width, height <= kMaxTextureSize.
    static void CheckSizeForDescriptor(int width, int height) { CheckSize(width, height); }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const StorageRule& storageRule() const { return rule_; }
    bool isHDR() const { return rule_.precision != ChannelPrecision::Unorm8; }

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    // The device texel at (x, y), coordinates wrapped or clamped by wrapMode. A texture without
    // storage (a released render texture) reads clear.
    Color Load(int x, int y) const;
    // Samples at uv (0..1 over the texture, texel centres at (i + 0.5) / size) with filterMode
    // and wrapMode. Non-finite coordinates sample at 0.
    Color Sample(float u, float v) const;
    Color SampleBilinear(float u, float v) const;
    Color SamplePoint(float u, float v) const;

    bool HasStorage() const { return !texels_.empty(); }
    const std::vector<Color>& Texels() const { return texels_; }

    // Replaces the device copy; every value passes through the storage rule. `texels` must hold
    // width * height entries (std::invalid_argument).
    void UploadTexels(std::vector<Color> texels);

protected:
    Texture(int width, int height, StorageRule rule);
    static void CheckSize(int width, int height);
    void Resize(int width, int height, StorageRule rule, bool allocate);
    void FreeStorage();
    void AllocateStorage();
    int WrapX(int x) const;
    int WrapY(int y) const;
    // Bilinear sample of any texel array laid out like this texture's.
    Color BilinearOf(const std::vector<Color>& texels, float u, float v) const;

    std::vector<Color> texels_;

private:
    Color Fetch(int x, int y) const { return texels_[static_cast<size_t>(y) * width_ + x]; }
    int width_;
    int height_;
    StorageRule rule_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace Engine::Gfx

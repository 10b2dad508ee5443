#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/TexelStorage.h"

namespace Engine::Gfx {

// Largest width or height of any texture.
inline constexpr int kMaxTextureSize = 16384;

// Texels in rows from the bottom row up, each row left to right, stored as the format names
// (four bytes a texel for 8-bit formats, four halves or floats for half and float formats). What
// kernels and blits read is the texture's device copy (the texels); a Texture2D also keeps a CPU
// copy that SetPixel writes and Apply uploads. Colours go in and out through the format's rule.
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

    // The device texels as kernels read them (inline sampling with this texture's modes).
    TexelView View() const;

    // The device texel at (x, y), coordinates wrapped or clamped by wrapMode. A texture without
    // storage (a released render texture) reads clear.
    Color Load(int x, int y) const { return View().Load(x, y); }
    // Samples at uv (0..1 over the texture, texel centres at (i + 0.5) / size) with filterMode
    // and wrapMode. Non-finite coordinates sample at 0.
    Color Sample(float u, float v) const { return View().Sample(u, v); }
    Color SampleBilinear(float u, float v) const { return View().Bilinear(u, v); }
    Color SamplePoint(float u, float v) const { return View().Point(u, v); }

    bool HasStorage() const { return !texels_.empty(); }
    // Bytes the device copy holds (0 without storage).
    std::size_t TexelBytes() const { return texels_.bytes(); }
    // The device copy read back as colours (empty without storage).
    std::vector<Color> Texels() const;
    const TexelStorage& Storage() const { return texels_; }

    // Replaces the device copy; every value passes through the storage rule. `texels` must hold
    // width * height entries (std::invalid_argument).
    void UploadTexels(std::span<const Color> texels);
    // Copies the device texels of a texture of the same size and format.
    void CopyTexelsFrom(const Texture& other);

protected:
    Texture(int width, int height, StorageRule rule);
    static void CheckSize(int width, int height);
    void Resize(int width, int height, StorageRule rule, bool allocate);
    void FreeStorage();
    void AllocateStorage();
    // Storage for this texture's size and format, every texel cleared (through the rule).
    TexelStorage ClearedStorage() const;
    // Stores one colour (through the rule) into every texel.
    void Fill(TexelStorage& storage, Color color) const;
    static std::vector<Color> Decoded(const TexelStorage& storage);
    void EncodeInto(TexelStorage& storage, std::span<const Color> colors) const;
    TexelView ViewOf(const TexelStorage& storage) const;

    TexelStorage texels_;

private:
    int width_;
    int height_;
    StorageRule rule_;
    Color clearValue_;  // what the rule keeps of clear
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace Engine::Gfx

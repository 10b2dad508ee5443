#pragma once
#include <memory>

#include "engine/gfx/Texture.h"

namespace Engine::Gfx {

// Default is the LDR colour format (8-bit ARGB); DefaultHDR is half-float ARGB.
enum class RenderTextureFormat { Default, DefaultHDR, ARGB32, ARGBHalf, ARGBFloat, R8 };

VORN_ENGINE_API StorageRule StorageRuleFor(RenderTextureFormat format);

struct RenderTextureDescriptor {
    int width = 1;
    int height = 1;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    int depthBufferBits = 0;
    int msaaSamples = 1;
    friend bool operator==(const RenderTextureDescriptor&, const RenderTextureDescriptor&) = default;
};

class RenderTexture;
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

// A texture that passes draw into. Its storage is made on Create or on first use and freed by
// Release; the object stays valid and a later use makes fresh (cleared) storage.
class VORN_ENGINE_API RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBufferBits = 0,
                  RenderTextureFormat format = RenderTextureFormat::Default);
    explicit RenderTexture(const RenderTextureDescriptor& descriptor);

    const RenderTextureDescriptor& descriptor() const { return desc_; }
    RenderTextureFormat format() const { return desc_.colorFormat; }
    int depth() const { return desc_.depthBufferBits; }

    bool Create();
    void Release();
    bool IsCreated() const { return HasStorage(); }

    // Fills every texel (through the storage rule).
    void Clear(Color color);
    // Stores one texel; creates storage first if needed. Out-of-range coordinates throw
    // std::out_of_range.
    void Write(int x, int y, Color color);
    // Replaces the whole content with texels of this texture's size and format and hands back
    // the previous storage; the draw path renders into a separate block first.
    void SwapRendered(TexelStorage& rendered);

    // The render target that Blit and ReadPixels use when none is named. Main thread.
    static RenderTexturePtr GetActive();
    static void SetActive(RenderTexturePtr target);

    // The engine's pool of temporaries (see RenderTexturePool).
    static RenderTexturePtr GetTemporary(int width, int height, int depthBufferBits = 0,
                                         RenderTextureFormat format = RenderTextureFormat::Default);
    static RenderTexturePtr GetTemporary(const RenderTextureDescriptor& descriptor);
    static void ReleaseTemporary(const RenderTexturePtr& texture);

private:
    RenderTextureDescriptor desc_;
};

}  // namespace Engine::Gfx

#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"

namespace Engine::Gfx {

// One full-screen draw, as draw listeners see it after it is done.
struct DrawRecord {
    std::string shader;
    int pass = 0;
    const Texture* mainTexture = nullptr;  // "_MainTex" as the kernel saw it
    const RenderTexture* destination = nullptr;
    int width = 0;
    int height = 0;
};

// Immediate drawing. Main thread.
class VORN_ENGINE_API Graphics {
public:
    // Plain copy of source into destination through "Hidden/Blit" (bilinear when the sizes differ).
    static void Blit(const TexturePtr& source, const RenderTexturePtr& destination);
    // Binds source as the material's "_MainTex", makes destination the active render target and
    // draws pass `pass` of the material's shader, or every pass in order when pass is -1.
    // A null destination draws into the active render target; with none, std::invalid_argument.
    static void Blit(const TexturePtr& source, const RenderTexturePtr& destination, Material& material, int pass = -1);
    // Draws one pass (or all, -1) into destination with whatever the material and globals bind.
    static void DrawFullScreen(const RenderTexturePtr& destination, Material& material, int pass = -1);

    using DrawListener = std::function<void(const DrawRecord&)>;
    static std::uint64_t AddDrawListener(DrawListener listener);
    static void RemoveDrawListener(std::uint64_t id);
};

}  // namespace Engine::Gfx

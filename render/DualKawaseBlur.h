#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Export.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Texture2D.h"

// Dual Kawase blur through "Custom/DualKawaseBlur": a downsampling chain that halves the size per
// level from 1 / RTDownScaling of the source, then an upsampling chain back to the first level,
// drawn at once with full-screen blits on the main thread. Every intermediate texture comes from
// the pool of temporaries and goes back (its storage freed) before the call returns.
//
// Set Iteration (1 to k_MaxPyramidSize; larger values are cut to 16 and written back),
// RTDownScaling (> 0) and BlurRadius before the first call. A call with a null source, Iteration
// below 1 or RTDownScaling not above 0 throws std::invalid_argument; std::runtime_error when the
// shader is not registered and no material was given.
class VORN_SYS_API DualKawaseBlur {
public:
    static constexpr std::int32_t k_MaxPyramidSize = 16;

    DualKawaseBlur() = default;
    // Gives the result texture back to the pool and frees its storage.
    ~DualKawaseBlur();
    DualKawaseBlur(const DualKawaseBlur&) = delete;
    DualKawaseBlur& operator=(const DualKawaseBlur&) = delete;

    // Made from "Custom/DualKawaseBlur" on first use when empty; a caller may set its own.
    Engine::Gfx::MaterialPtr Mat;
    // Uploaded as "_Offset" on every call.
    float BlurRadius = 0;
    std::int32_t Iteration = 0;
    float RTDownScaling = 0;

    // Blurs into a texture this object owns (a temporary of the source's size, obtained on the
    // first call and kept, also when a later source has another size) and returns it.
    Engine::Gfx::RenderTexturePtr BlurTexture(const Engine::Gfx::RenderTexturePtr& source);
    // Blurs into a new temporary of the source's size; the caller returns it to the pool.
    Engine::Gfx::RenderTexturePtr BlurTexture(const Engine::Gfx::Texture2DPtr& source);

private:
    struct Level {
        Engine::Gfx::RenderTexturePtr down;
        Engine::Gfx::RenderTexturePtr up;
    };

    void Prepare(const Engine::Gfx::TexturePtr& source);
    void Blur(const Engine::Gfx::TexturePtr& source, const Engine::Gfx::RenderTexturePtr& output);

    std::vector<Level> bloomPyramids;
    Engine::Gfx::RenderTexturePtr result;
};

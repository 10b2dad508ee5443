/*
 * Blurs a texture by drawing it down a pyramid of shrinking levels with shader pass 0, back up
 * with pass 1, and then into the output. Both BlurTexture overloads validate through Prepare
 * before Blur draws, and differ in who owns the output. Mat and bloomPyramids are reused by every
 * call, so calls on one object must not overlap.
 */
#include "render/DualKawaseBlur.h"

#include <algorithm>
#include <stdexcept>

#include "engine/gfx/Graphics.h"
#include "engine/gfx/Shader.h"

using namespace Engine::Gfx;

namespace {

const int& OffsetId() {
    static const int id = Shader::PropertyToID("_Offset");
    return id;
}

// Truncated toward zero, and kept within what a texture can be: a divisor close to 0 or larger
// than the source still gives a drawable first level.
int FirstLevelSize(int sourceSize, float downScaling) {
    const float size = static_cast<float>(sourceSize) / downScaling;
    // Both limits are tested before the cast, since converting a float outside the range of int is
    // undefined. A source of 100 gives 33 with a divisor of 3, and 1 with a divisor of 200.
    if (!(size >= 1.0f)) return 1;
    if (size >= static_cast<float>(kMaxTextureSize)) return kMaxTextureSize;
    return static_cast<int>(size);
}

// Clears the caller's pointer as well, so a second call on the same variable does nothing; Blur's
// cleanup relies on this.
void GiveBack(RenderTexturePtr& texture) {
    if (!texture) return;
    RenderTexture::ReleaseTemporary(texture);
    texture->Release();
    texture = nullptr;
}

}  // namespace

DualKawaseBlur::~DualKawaseBlur() { GiveBack(result); }

void DualKawaseBlur::Prepare(const TexturePtr& source) {
    if (!source) throw std::invalid_argument("DualKawaseBlur: no source texture");
    if (Iteration < 1) throw std::invalid_argument("DualKawaseBlur: Iteration must be at least 1");
    // Written as a negated comparison so that NaN is rejected too.
    if (!(RTDownScaling > 0.0f)) throw std::invalid_argument("DualKawaseBlur: RTDownScaling must be greater than 0");
    if (!Mat) {
        ShaderPtr shader = Shader::Find("Custom/DualKawaseBlur");
        if (!shader) throw std::runtime_error("DualKawaseBlur: shader \"Custom/DualKawaseBlur\" is not registered");
        Mat = std::make_shared<Material>(shader);
    }
}

RenderTexturePtr DualKawaseBlur::BlurTexture(const RenderTexturePtr& source) {
    Prepare(source);
    if (!result) result = RenderTexture::GetTemporary(source->width(), source->height(), 0, RenderTextureFormat::Default);
    Blur(source, result);
    return result;
}

RenderTexturePtr DualKawaseBlur::BlurTexture(const Texture2DPtr& source) {
    Prepare(source);
    RenderTexturePtr output = RenderTexture::GetTemporary(source->width(), source->height(), 0, RenderTextureFormat::Default);
    try {
        Blur(source, output);
    } catch (...) {
        RenderTexture::ReleaseTemporary(output);
        throw;
    }
    return output;
}

void DualKawaseBlur::Blur(const TexturePtr& source, const RenderTexturePtr& output) {
    if (Iteration > k_MaxPyramidSize) Iteration = k_MaxPyramidSize;
    // Starts every level with null textures, so cleanup after a failure partway down skips the
    // levels not reached.
    bloomPyramids.assign(static_cast<size_t>(Iteration), Level{});

    int w = FirstLevelSize(source->width(), RTDownScaling);
    int h = FirstLevelSize(source->height(), RTDownScaling);
    RenderTexturePtr copy = RenderTexture::GetTemporary(w, h, 0, RenderTextureFormat::Default);

    // Every temporary goes back to the pool even when a draw fails.
    auto releaseAll = [&] {
        GiveBack(copy);
        for (Level& level : bloomPyramids) {
            GiveBack(level.down);
            GiveBack(level.up);
        }
    };
    try {
        Graphics::Blit(source, copy);
        Mat->SetFloat(OffsetId(), BlurRadius);

        TexturePtr input = copy;
        for (int i = 0; i < Iteration; ++i) {
            Level& level = bloomPyramids[static_cast<size_t>(i)];
            level.down = RenderTexture::GetTemporary(w, h, 0, RenderTextureFormat::Default);
            level.up = RenderTexture::GetTemporary(w, h, 0, RenderTextureFormat::Default);
            Graphics::Blit(input, level.down, *Mat, 0);
            // Only the first level reads the copy, so it can go back early; releaseAll later finds
            // it null.
            if (i == 0) GiveBack(copy);
            w = std::max(w >> 1, 1);
            h = std::max(h >> 1, 1);
            input = level.down;
        }
        // The deepest level's down texture is already the input, so the climb starts one level
        // above it. With Iteration 3 the draws are down 0, 1, 2, then up 1, 0; with Iteration 1
        // this loop is skipped.
        for (int i = Iteration - 2; i >= 0; --i) {
            Level& level = bloomPyramids[static_cast<size_t>(i)];
            Graphics::Blit(input, level.up, *Mat, 1);
            input = level.up;
        }
        // Uses no blur material: it only stretches the first level's size to that of the output.
        Graphics::Blit(input, output);
        Mat->setMainTexture(nullptr);  // the material keeps no pooled level alive between calls
    } catch (...) {
        if (Mat) Mat->setMainTexture(nullptr);
        releaseAll();
        throw;
    }
    releaseAll();
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/gfx/RenderTexture.h"

namespace Engine::Gfx {

// Temporary render textures, reused by descriptor. Get hands out an idle texture with the same
// descriptor when there is one (its storage re-created if it was released, its content otherwise
// left as it was) or makes a new one; Release hands it back. Releasing a texture that is not a
// handed-out temporary logs a warning and does nothing.
class VORN_ENGINE_API RenderTexturePool {
public:
    static RenderTexturePool& Shared();

    RenderTexturePtr Get(const RenderTextureDescriptor& descriptor, FilterMode filter = FilterMode::Bilinear);
    void Release(const RenderTexturePtr& texture);

    // Handed out and not yet released.
    std::size_t LiveCount() const;
    // Idle in the pool.
    std::size_t FreeCount() const;
    // Made by the pool since the start.
    std::size_t CreatedCount() const;
    bool IsLive(const RenderTexture* texture) const;

    // Drops every idle texture.
    void ReleaseFree();
    // Once per frame (the frame loop calls it, whatever renders, and the pipeline for a frame it
    // renders outside the loop): idle textures and idle texel blocks unused for more than a few
    // frames are dropped.
    void EndFrame();

private:
    friend struct RenderTexturePoolAccess;
    mutable std::mutex mutex_;
    std::vector<RenderTexturePtr> live_;
    struct Idle {
        RenderTexturePtr texture;
        std::uint64_t since;
    };
    std::vector<Idle> free_;
    std::size_t created_ = 0;
    std::uint64_t frame_ = 0;
};

}  // namespace Engine::Gfx

#pragma once
// Test-only access to the pool of temporary render textures.
#include <mutex>

#include "engine/gfx/RenderTexturePool.h"

namespace Engine::Gfx {

struct RenderTexturePoolAccess {
    // Drops idle textures, forgets handed-out ones, zeroes the created count.
    static void Reset(RenderTexturePool& pool) {
        std::lock_guard lock(pool.mutex_);
        pool.free_.clear();
        pool.live_.clear();
        pool.created_ = 0;
    }
};

}  // namespace Engine::Gfx

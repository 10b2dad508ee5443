/*
 * Implements render textures, the process-wide active target and the pool of temporaries. A
 * texture allocates storage on Create, Clear or Write, in the layout its colour format selects.
 * Pooled textures move between a live list and an idle list: Get takes or makes one, Release
 * returns it, and EndFrame drops those idle too long. The active target and the pool each have
 * their own mutex.
 */
#include "engine/gfx/RenderTexture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/RenderTexturePool.h"

namespace Engine::Gfx {

StorageRule StorageRuleFor(RenderTextureFormat format) {
    switch (format) {
        case RenderTextureFormat::Default:
        case RenderTextureFormat::ARGB32: return {4, ChannelPrecision::Unorm8};
        case RenderTextureFormat::DefaultHDR:
        case RenderTextureFormat::ARGBHalf: return {4, ChannelPrecision::Half};
        case RenderTextureFormat::ARGBFloat: return {4, ChannelPrecision::Float};
        case RenderTextureFormat::R8: return {1, ChannelPrecision::Unorm8};
    }
    return {};
}

RenderTexture::RenderTexture(int width, int height, int depthBufferBits, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor{width, height, format, depthBufferBits, 1}) {}

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor)
    : Texture(descriptor.width, descriptor.height, StorageRuleFor(descriptor.colorFormat)), desc_(descriptor) {}

// Existing storage is left alone, so repeated calls keep the content.
bool RenderTexture::Create() {
    if (!HasStorage()) AllocateStorage();
    return true;
}

void RenderTexture::Release() { FreeStorage(); }

void RenderTexture::Clear(Color color) {
    Create();
    Fill(texels_, color);
}

void RenderTexture::Write(int x, int y, Color color) {
    // Checked before Create, so bad coordinates allocate nothing.
    if (x < 0 || y < 0 || x >= width() || y >= height()) throw std::out_of_range("RenderTexture::Write");
    Create();
    const std::size_t stride = BytesPerTexel(storageRule().precision);
    // Rows are stored one after another: with width 100, texel (3, 2) is number 203, then scaled
    // by the stride. The cast makes the product size_t, so a large texture does not overflow int.
    TexelCodec::Encode(color, storageRule(), texels_.data() + (static_cast<size_t>(y) * width() + x) * stride);
}

void RenderTexture::SwapRendered(TexelStorage& rendered) {
    // Size and precision must match because Write computes its offsets from this texture's own
    // width and rule, not from the block. A mismatch throws before anything is swapped.
    if (rendered.width() != width() || rendered.height() != height() ||
        rendered.precision() != storageRule().precision)
        throw std::invalid_argument("rendered texels do not match the target");
    texels_.Swap(rendered);
}

namespace {
std::mutex g_activeMutex;
RenderTexturePtr g_active;
}  // namespace

RenderTexturePtr RenderTexture::GetActive() {
    std::lock_guard lock(g_activeMutex);
    return g_active;
}

void RenderTexture::SetActive(RenderTexturePtr target) {
    // The lock covers the shared pointer itself, not drawing into the texture. Passing null clears
    // the active target.
    std::lock_guard lock(g_activeMutex);
    g_active = std::move(target);
}

RenderTexturePtr RenderTexture::GetTemporary(int width, int height, int depthBufferBits, RenderTextureFormat format) {
    return RenderTexturePool::Shared().Get(RenderTextureDescriptor{width, height, format, depthBufferBits, 1});
}

RenderTexturePtr RenderTexture::GetTemporary(const RenderTextureDescriptor& descriptor) {
    return RenderTexturePool::Shared().Get(descriptor);
}

void RenderTexture::ReleaseTemporary(const RenderTexturePtr& texture) { RenderTexturePool::Shared().Release(texture); }

// Pool.

RenderTexturePool& RenderTexturePool::Shared() {
    static RenderTexturePool pool;
    return pool;
}

RenderTexturePtr RenderTexturePool::Get(const RenderTextureDescriptor& descriptor, FilterMode filter) {
    std::lock_guard lock(mutex_);
    RenderTexturePtr texture;
    // Every descriptor field must be equal. Default and ARGB32 share a storage rule but still do
    // not match each other here.
    auto it = std::find_if(free_.begin(), free_.end(),
                           [&](const Idle& t) { return t.texture->descriptor() == descriptor; });
    if (it != free_.end()) {
        // Moved out before the erase, which destroys the idle entry.
        texture = std::move(it->texture);
        free_.erase(it);
    } else {
        texture = std::make_shared<RenderTexture>(descriptor);  // throws on a bad size
        ++created_;
    }
    // Filter and wrap are not part of the descriptor, so a reused texture may still carry its last
    // user's settings; both are set on each Get.
    texture->filterMode = filter;
    texture->wrapMode = TextureWrapMode::Clamp;
    // A previous user may have called Release on the texture itself, which frees its storage.
    texture->Create();
    live_.push_back(texture);
    return texture;
}

void RenderTexturePool::Release(const RenderTexturePtr& texture) {
    std::lock_guard lock(mutex_);
    auto it = std::find(live_.begin(), live_.end(), texture);
    // A second release of the same texture finds no live entry and stops here, so it cannot enter
    // the idle list twice and be handed to two users.
    if (!texture || it == live_.end()) {
        Log::Warning("ReleaseTemporary: not a temporary render texture in use");
        return;
    }
    live_.erase(it);
    // Stamped with the current frame, from which EndFrame measures the idle time.
    free_.push_back(Idle{texture, frame_});
}

void RenderTexturePool::EndFrame() {
    // Idle textures (and so their storage) survive this many frames without use.
    constexpr std::uint64_t kMaxIdleFrames = 8;
    // Collects the textures so that the pool's references to them are dropped after the lock is
    // released.
    std::vector<RenderTexturePtr> dropped;
    {
        std::lock_guard lock(mutex_);
        ++frame_;
        // A texture released at frame 10 is kept while frame_ is up to 18 (18 - 10 = 8) and
        // dropped when it reaches 19.
        auto keep = std::stable_partition(free_.begin(), free_.end(),
                                          [&](const Idle& t) { return frame_ - t.since <= kMaxIdleFrames; });
        for (auto i = keep; i != free_.end(); ++i) dropped.push_back(std::move(i->texture));
        free_.erase(keep, free_.end());
    }
    dropped.clear();  // their storage goes back to the block pool, which ages it in turn
    TexelStorage::AgePool();
}

namespace {
// The frame loop ages the pools once per frame, whatever renders: textures dropped by a program
// that draws without the camera pipeline, or draws nothing, give their memory back all the same.
// First in the render phase, ahead of the pipeline's cameras, registered when the library loads.
const std::uint64_t g_agePoolsEachFrame =
    Runtime::AddFrameHook(FramePhase::Render, [] { RenderTexturePool::Shared().EndFrame(); }, true);
}  // namespace

std::size_t RenderTexturePool::LiveCount() const {
    std::lock_guard lock(mutex_);
    return live_.size();
}

std::size_t RenderTexturePool::FreeCount() const {
    std::lock_guard lock(mutex_);
    return free_.size();
}

std::size_t RenderTexturePool::CreatedCount() const {
    std::lock_guard lock(mutex_);
    return created_;
}

bool RenderTexturePool::IsLive(const RenderTexture* texture) const {
    std::lock_guard lock(mutex_);
    // Compares addresses only and never reads through the pointer.
    return std::any_of(live_.begin(), live_.end(), [&](const RenderTexturePtr& t) { return t.get() == texture; });
}

void RenderTexturePool::ReleaseFree() {
    std::lock_guard lock(mutex_);
    // Handed-out textures are untouched, and the created count does not go down.
    free_.clear();
}

}  // namespace Engine::Gfx

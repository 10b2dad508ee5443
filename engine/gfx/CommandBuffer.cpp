/*
 * Records rendering commands into a list and plays them back in order. The recording methods only
 * append a Command; textures are fetched and identifiers resolved in Execute, so a list may name a
 * temporary that does not exist yet while it is recorded. Temporaries live in one process-wide
 * table keyed by id, shared by all command buffers, and stay there after Execute until they are
 * released. A second table keeps cleared command buffers for reuse.
 */
#include "engine/gfx/CommandBuffer.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "engine/gfx/Graphics.h"
#include "engine/gfx/RenderTexturePool.h"

namespace Engine::Gfx {

namespace {

// Temporaries currently held, by id. The mutex guards the map, not the textures in it.
struct Held {
    std::mutex mutex;
    std::map<int, RenderTexturePtr> byId;
};

Held& TheHeld() {
    static Held h;
    return h;
}

// Takes the texture out under the lock and returns it to the pool after unlocking, so the pool is
// not called with this mutex held. An id that is not held is ignored.
void ReleaseHeld(int id) {
    RenderTexturePtr texture;
    {
        Held& h = TheHeld();
        std::lock_guard lock(h.mutex);
        auto it = h.byId.find(id);
        if (it == h.byId.end()) return;
        texture = std::move(it->second);
        h.byId.erase(it);
    }
    RenderTexturePool::Shared().Release(texture);
}

// Turns an identifier into a texture at playback time; the result may be null.
TexturePtr ResolveTexture(const RenderTargetIdentifier& id, const RenderTexturePtr& cameraTarget) {
    switch (id.kind()) {
        case RenderTargetIdentifier::Kind::None: return nullptr;
        case RenderTargetIdentifier::Kind::Texture: return id.texture();
        case RenderTargetIdentifier::Kind::CameraTarget: return cameraTarget;
        case RenderTargetIdentifier::Kind::TemporaryId: {
            // A held temporary wins over a global texture with the same id, which is just the
            // fallback.
            if (RenderTexturePtr t = CommandBuffer::GetHeldTemporary(id.id())) return t;
            return Shader::GetGlobalTexture(id.id());
        }
    }
    return nullptr;
}

// Like ResolveTexture, but a target has to be renderable. The cast gives null for a null texture
// as well, so an identifier of kind None throws too.
RenderTexturePtr ResolveTarget(const RenderTargetIdentifier& id, const RenderTexturePtr& cameraTarget) {
    TexturePtr t = ResolveTexture(id, cameraTarget);
    auto rt = std::dynamic_pointer_cast<RenderTexture>(t);
    if (!rt) throw std::runtime_error("command list: render target is not a render texture");
    return rt;
}

}  // namespace

void CommandBuffer::GetTemporaryRT(int nameId, int width, int height, int depthBuffer, FilterMode filter,
                                   RenderTextureFormat format) {
    GetTemporaryRT(nameId, RenderTextureDescriptor{width, height, format, depthBuffer, 1}, filter);
}

void CommandBuffer::GetTemporaryRT(int nameId, const RenderTextureDescriptor& descriptor, FilterMode filter) {
    // Checked while recording, at the call that supplied the size; the texture itself is fetched
    // in Execute.
    Texture::CheckSizeForDescriptor(descriptor.width, descriptor.height);
    Command c;
    c.kind = Kind::GetTemporaryRT;
    c.id = nameId;
    c.descriptor = descriptor;
    c.filter = filter;
    commands_.push_back(std::move(c));
}

void CommandBuffer::ReleaseTemporaryRT(int nameId) {
    Command c;
    c.kind = Kind::ReleaseTemporaryRT;
    c.id = nameId;
    commands_.push_back(std::move(c));
}

void CommandBuffer::SetRenderTarget(RenderTargetIdentifier target, RenderBufferLoadAction colorLoad,
                                    RenderBufferStoreAction, RenderBufferLoadAction, RenderBufferStoreAction) {
    Command c;
    c.kind = Kind::SetRenderTarget;
    c.a = std::move(target);
    c.colorLoad = colorLoad;
    commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(int nameId, RenderTargetIdentifier texture) {
    Command c;
    c.kind = Kind::SetGlobalTexture;
    c.id = nameId;
    c.a = std::move(texture);
    commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalFloat(int nameId, float value) {
    Command c;
    c.kind = Kind::SetGlobalFloat;
    c.id = nameId;
    // A float travels in x, and Execute reads only x back.
    c.value = {value, 0, 0, 0};
    commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalVector(int nameId, Vector4 value) {
    Command c;
    c.kind = Kind::SetGlobalVector;
    c.id = nameId;
    c.value = value;
    commands_.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(Color color) {
    Command c;
    c.kind = Kind::ClearRenderTarget;
    c.value = color.ToVector4();
    commands_.push_back(std::move(c));
}

void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination) {
    // The null material makes Execute choose the plain Graphics::Blit, which does not use the
    // pass.
    Blit(std::move(source), std::move(destination), nullptr, -1);
}

void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination, MaterialPtr material,
                         int pass) {
    Command c;
    c.kind = Kind::Blit;
    c.a = std::move(source);
    c.b = std::move(destination);
    c.material = std::move(material);
    c.pass = pass;
    commands_.push_back(std::move(c));
}

void CommandBuffer::DrawFullScreen(MaterialPtr material, int pass) {
    // Refused here because Execute dereferences the material of this command without a test.
    if (!material) throw std::invalid_argument("DrawFullScreen: null material");
    Command c;
    c.kind = Kind::DrawFullScreen;
    c.material = std::move(material);
    c.pass = pass;
    commands_.push_back(std::move(c));
}

void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4&, const Matrix4x4&) {
    Command c;
    c.kind = Kind::SetViewProjectionMatrices;
    commands_.push_back(std::move(c));
}

std::vector<CommandBuffer::Kind> CommandBuffer::CommandKinds() const {
    std::vector<Kind> kinds;
    for (const Command& c : commands_) kinds.push_back(c.kind);
    return kinds;
}

// Plays the commands without changing the list, so it can be executed again. A throw leaves the
// remaining commands unplayed and the temporaries fetched so far in the table.
void CommandBuffer::Execute(const RenderTexturePtr& cameraTarget) const {
    // The target that clears and full-screen draws go to. It starts as the camera target, possibly
    // null, and moves with SetRenderTarget and Blit.
    RenderTexturePtr current = cameraTarget;
    for (const Command& c : commands_) {
        switch (c.kind) {
            case Kind::GetTemporaryRT: {
                // Fetched before the old texture under this id goes back, so the pool cannot hand
                // out the very texture that is being replaced.
                RenderTexturePtr t = RenderTexturePool::Shared().Get(c.descriptor, c.filter);
                ReleaseHeld(c.id);  // a second get under one id replaces the first
                {
                    Held& h = TheHeld();
                    std::lock_guard lock(h.mutex);
                    h.byId[c.id] = t;
                }
                // Also published as a global, so shaders can sample the temporary under the same
                // id.
                Shader::SetGlobalTexture(c.id, t);
                break;
            }
            case Kind::ReleaseTemporaryRT: ReleaseHeld(c.id); break;
            case Kind::SetRenderTarget:
                current = ResolveTarget(c.a, cameraTarget);
                // Any other load action leaves the contents as they are.
                if (c.colorLoad == RenderBufferLoadAction::Clear) current->Clear(Color::clear());
                RenderTexture::SetActive(current);
                break;
            // Unlike a render target, an identifier that resolves to null is accepted and passed
            // on.
            case Kind::SetGlobalTexture: Shader::SetGlobalTexture(c.id, ResolveTexture(c.a, cameraTarget)); break;
            case Kind::SetGlobalFloat: Shader::SetGlobalFloat(c.id, c.value.x); break;
            case Kind::SetGlobalVector: Shader::SetGlobalVector(c.id, c.value); break;
            case Kind::ClearRenderTarget:
                // Happens when Execute got no camera target and no earlier command set one.
                if (!current) throw std::runtime_error("command list: no render target to clear");
                current->Clear(Color(c.value));
                break;
            case Kind::Blit: {
                TexturePtr src = ResolveTexture(c.a, cameraTarget);
                RenderTexturePtr dst = ResolveTarget(c.b, cameraTarget);
                if (c.material) Graphics::Blit(src, dst, *c.material, c.pass);
                else Graphics::Blit(src, dst);
                // Later clears and draws go to the destination: after a blit from A to B,
                // DrawFullScreen draws into B, not into the camera target.
                current = dst;
                break;
            }
            case Kind::DrawFullScreen:
                if (!current) throw std::runtime_error("command list: no render target to draw into");
                Graphics::DrawFullScreen(current, *c.material, c.pass);
                break;
            case Kind::SetViewProjectionMatrices: break;
        }
    }
}

// Returns null for an id that is not held. The shared pointer is copied under the lock, so the
// texture stays alive for the caller even if another thread releases the id.
RenderTexturePtr CommandBuffer::GetHeldTemporary(int nameId) {
    Held& h = TheHeld();
    std::lock_guard lock(h.mutex);
    auto it = h.byId.find(nameId);
    return it == h.byId.end() ? nullptr : it->second;
}

std::size_t CommandBuffer::HeldTemporaryCount() {
    Held& h = TheHeld();
    std::lock_guard lock(h.mutex);
    return h.byId.size();
}

void CommandBuffer::ReleaseAllTemporaries() {
    std::map<int, RenderTexturePtr> all;
    {
        Held& h = TheHeld();
        std::lock_guard lock(h.mutex);
        // Empties the table in one step; the textures then return to the pool without the lock.
        // Temporaries of all command buffers are affected, not those of a single list.
        all.swap(h.byId);
    }
    for (auto& [id, t] : all) RenderTexturePool::Shared().Release(t);
}

// Pool of lists.

namespace {
struct ListPool {
    std::mutex mutex;
    std::vector<std::shared_ptr<CommandBuffer>> free;
};
ListPool& TheListPool() {
    static ListPool p;
    return p;
}
}  // namespace

// Reuses the list released last, or makes a new one when none is free. Lists were cleared on
// release, so only the name has to be set.
std::shared_ptr<CommandBuffer> CommandBufferPool::Get(std::string name) {
    ListPool& p = TheListPool();
    std::lock_guard lock(p.mutex);
    std::shared_ptr<CommandBuffer> b;
    if (p.free.empty()) b = std::make_shared<CommandBuffer>();
    else {
        b = std::move(p.free.back());
        p.free.pop_back();
    }
    b->name = std::move(name);
    return b;
}

// Empties the list and makes it available again. The caller still has its pointer but must stop
// using it, since the next Get may give the same list to someone else.
void CommandBufferPool::Release(const std::shared_ptr<CommandBuffer>& buffer) {
    if (!buffer) return;
    buffer->Clear();
    ListPool& p = TheListPool();
    std::lock_guard lock(p.mutex);
    for (auto& b : p.free)
        if (b == buffer) return;
    p.free.push_back(buffer);
}

std::size_t CommandBufferPool::FreeCount() {
    ListPool& p = TheListPool();
    std::lock_guard lock(p.mutex);
    return p.free.size();
}

}  // namespace Engine::Gfx

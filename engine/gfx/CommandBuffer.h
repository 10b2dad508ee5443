#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"

namespace Engine::Gfx {

// Names a render target in a command list: a texture, a temporary by property id, or the
// camera colour target of the pass executing the list.
class VORN_ENGINE_API RenderTargetIdentifier {
public:
    enum class Kind { None, Texture, TemporaryId, CameraTarget };
    RenderTargetIdentifier() = default;
    RenderTargetIdentifier(int nameId) : kind_(Kind::TemporaryId), id_(nameId) {}  // NOLINT: implicit like ids
    RenderTargetIdentifier(TexturePtr texture) : kind_(Kind::Texture), texture_(std::move(texture)) {}  // NOLINT
    static RenderTargetIdentifier CameraTarget() {
        RenderTargetIdentifier r;
        r.kind_ = Kind::CameraTarget;
        return r;
    }
    Kind kind() const { return kind_; }
    int id() const { return id_; }
    const TexturePtr& texture() const { return texture_; }

private:
    Kind kind_ = Kind::None;
    int id_ = -1;
    TexturePtr texture_;
};

enum class RenderBufferLoadAction { Load, Clear, DontCare };
enum class RenderBufferStoreAction { Store, DontCare };

// A recorded list of render commands, run in order by Execute (ScriptableRenderContext calls it).
// Temporaries obtained by id are the pool's; the id also names them as a global texture.
// Temporaries still held when an execution ends stay held until ReleaseTemporaryRT runs or
// CommandBuffer::ReleaseAllTemporaries is called (the pipeline calls it after each camera).
class VORN_ENGINE_API CommandBuffer {
public:
    enum class Kind {
        GetTemporaryRT,
        ReleaseTemporaryRT,
        SetRenderTarget,
        SetGlobalTexture,
        SetGlobalFloat,
        SetGlobalVector,
        ClearRenderTarget,
        Blit,
        DrawFullScreen,
        SetViewProjectionMatrices,
    };

    explicit CommandBuffer(std::string name = {}) : name(std::move(name)) {}

    std::string name;

    void GetTemporaryRT(int nameId, int width, int height, int depthBuffer = 0,
                        FilterMode filter = FilterMode::Point,
                        RenderTextureFormat format = RenderTextureFormat::Default);
    void GetTemporaryRT(int nameId, const RenderTextureDescriptor& descriptor, FilterMode filter = FilterMode::Point);
    void ReleaseTemporaryRT(int nameId);
    void SetRenderTarget(RenderTargetIdentifier target,
                         RenderBufferLoadAction colorLoad = RenderBufferLoadAction::Load,
                         RenderBufferStoreAction colorStore = RenderBufferStoreAction::Store,
                         RenderBufferLoadAction depthLoad = RenderBufferLoadAction::Load,
                         RenderBufferStoreAction depthStore = RenderBufferStoreAction::Store);
    void SetGlobalTexture(int nameId, RenderTargetIdentifier texture);
    void SetGlobalFloat(int nameId, float value);
    void SetGlobalVector(int nameId, Vector4 value);
    void ClearRenderTarget(Color color);
    // Copy (no material) or a material blit: binds source as the material's "_MainTex".
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination);
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination, MaterialPtr material, int pass = -1);
    // Draws the full-screen mesh into the current render target with one pass (identity matrices).
    void DrawFullScreen(MaterialPtr material, int pass);
    // Recorded for order only: full-screen kernels draw in screen space whatever the matrices.
    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);

    void Clear() { commands_.clear(); }
    std::size_t commandCount() const { return commands_.size(); }
    std::vector<Kind> CommandKinds() const;

    // Runs the commands in order. cameraTarget resolves CameraTarget (may be null outside a pass).
    void Execute(const RenderTexturePtr& cameraTarget) const;

    // The temporary held under nameId, or null.
    static RenderTexturePtr GetHeldTemporary(int nameId);
    static std::size_t HeldTemporaryCount();
    static void ReleaseAllTemporaries();

private:
    struct Command {
        Kind kind = Kind::Blit;
        int id = -1;
        RenderTextureDescriptor descriptor;
        FilterMode filter = FilterMode::Point;
        RenderTargetIdentifier a, b;
        MaterialPtr material;
        int pass = -1;
        Vector4 value;
        RenderBufferLoadAction colorLoad = RenderBufferLoadAction::Load;
    };
    std::vector<Command> commands_;
};

// Reused command lists, named per use.
class VORN_ENGINE_API CommandBufferPool {
public:
    static std::shared_ptr<CommandBuffer> Get(std::string name = {});
    // Clears the list and keeps it for a later Get.
    static void Release(const std::shared_ptr<CommandBuffer>& buffer);
    static std::size_t FreeCount();
};

}  // namespace Engine::Gfx

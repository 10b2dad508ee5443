#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/Camera.h"
#include "engine/gfx/CommandBuffer.h"

namespace Engine::Gfx {

// Points in a camera's frame at which passes run, ascending.
enum class RenderPassEvent : int {
    BeforeRendering = 0,
    BeforeRenderingOpaques = 250,
    AfterRenderingOpaques = 300,
    BeforeRenderingTransparents = 450,
    AfterRenderingTransparents = 500,
    BeforeRenderingPostProcessing = 550,
    AfterRenderingPostProcessing = 600,
    AfterRendering = 1000,
};

struct CameraData {
    Camera* camera = nullptr;
    RenderTextureDescriptor cameraTargetDescriptor;
    bool isSceneViewCamera = false;
    bool postProcessEnabled = true;
    bool isHdrEnabled = false;
};

struct RenderingData {
    CameraData cameraData;
};

// Runs command lists for the camera being rendered; lists execute at once, in call order.
class VORN_ENGINE_API ScriptableRenderContext {
public:
    explicit ScriptableRenderContext(RenderTexturePtr cameraTarget) : cameraTarget_(std::move(cameraTarget)) {}
    void ExecuteCommandBuffer(const CommandBuffer& buffer);
    void Submit() {}
    const RenderTexturePtr& cameraTarget() const { return cameraTarget_; }
    std::size_t executedCount() const { return executed_; }

private:
    RenderTexturePtr cameraTarget_;
    std::size_t executed_ = 0;
};

class VORN_ENGINE_API ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass();
    RenderPassEvent renderPassEvent = RenderPassEvent::AfterRenderingOpaques;
    virtual void Execute(ScriptableRenderContext& context, RenderingData& renderingData) = 0;
};

// The renderer of one camera for one frame: features enqueue passes into it.
class VORN_ENGINE_API ScriptableRenderer {
public:
    explicit ScriptableRenderer(RenderTexturePtr colorTarget) : colorTarget_(std::move(colorTarget)) {}
    // The pass runs at its renderPassEvent; passes of one event run in enqueue order. The pass
    // must outlive the frame (features own theirs).
    void EnqueuePass(ScriptableRenderPass* pass);
    RenderTargetIdentifier cameraColorTarget() const { return RenderTargetIdentifier(colorTarget_); }
    const RenderTexturePtr& cameraColorTexture() const { return colorTarget_; }
    const std::vector<ScriptableRenderPass*>& queuedPasses() const { return passes_; }

private:
    RenderTexturePtr colorTarget_;
    std::vector<ScriptableRenderPass*> passes_;
};

class VORN_ENGINE_API ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature();
    std::string name;
    bool isActive = true;
    // When the feature is added to the pipeline or the pipeline reloads.
    virtual void Create() = 0;
    // Per camera per frame.
    virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& renderingData) = 0;
};

// The render pipeline: cameras, renderer features, and per frame (the Render phase of the frame
// loop) the volume update and every enabled camera in depth order: clear, then the enqueued passes
// by event. Main thread.
class VORN_ENGINE_API RenderPipeline {
public:
    static RenderPipeline& Current();

    void AddFeature(std::shared_ptr<ScriptableRendererFeature> feature);
    void RemoveFeature(const std::shared_ptr<ScriptableRendererFeature>& feature);
    const std::vector<std::shared_ptr<ScriptableRendererFeature>>& features() const { return features_; }
    // Calls Create of every feature again.
    void Reload();

    void AddCamera(CameraPtr camera);
    void RemoveCamera(const CameraPtr& camera);
    const std::vector<CameraPtr>& cameras() const { return cameras_; }

    // One frame of every camera. Called outside the frame loop, it also ages the pools of
    // temporaries and texel blocks, as the loop does once per frame.
    void Render();
    void RenderCamera(Camera& camera);

    std::uint64_t frameCount() const { return frames_; }
    // Tests: drops cameras and features.
    void Clear();

private:
    RenderPipeline();
    std::vector<std::shared_ptr<ScriptableRendererFeature>> features_;
    std::vector<CameraPtr> cameras_;
    std::uint64_t frames_ = 0;
};

}  // namespace Engine::Gfx

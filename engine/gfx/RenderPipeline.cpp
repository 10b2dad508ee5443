/*
 * Drives one frame: ages the pools if needed, updates the volumes, then renders the enabled
 * cameras by depth. For each camera the active features queue passes into a short-lived renderer,
 * and the passes run sorted by event against that camera's target. The constructor hooks Render
 * into the frame loop, so the first call to Current starts this.
 */
#include "engine/gfx/RenderPipeline.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/gfx/RenderTexturePool.h"
#include "engine/gfx/Volume.h"

namespace Engine::Gfx {

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    buffer.Execute(cameraTarget_);
    ++executed_;
}

ScriptableRenderPass::~ScriptableRenderPass() = default;
ScriptableRendererFeature::~ScriptableRendererFeature() = default;

void ScriptableRenderer::EnqueuePass(ScriptableRenderPass* pass) {
    if (pass) passes_.push_back(pass);
}

RenderPipeline& RenderPipeline::Current() {
    static RenderPipeline* pipeline = new RenderPipeline();  // lives for the process; frame hooks refer to it
    return *pipeline;
}

RenderPipeline::RenderPipeline() {
    Runtime::AddFrameHook(FramePhase::Render, [this] { Render(); }, true);
}

void RenderPipeline::AddFeature(std::shared_ptr<ScriptableRendererFeature> feature) {
    if (!feature) return;
    // Runs before the feature is stored, so one whose Create throws is not added.
    feature->Create();
    features_.push_back(std::move(feature));
}

void RenderPipeline::RemoveFeature(const std::shared_ptr<ScriptableRendererFeature>& feature) {
    features_.erase(std::remove(features_.begin(), features_.end(), feature), features_.end());
}

void RenderPipeline::Reload() {
    for (auto& f : features_) f->Create();
}

void RenderPipeline::AddCamera(CameraPtr camera) {
    if (camera && std::find(cameras_.begin(), cameras_.end(), camera) == cameras_.end())
        cameras_.push_back(std::move(camera));
}

void RenderPipeline::RemoveCamera(const CameraPtr& camera) {
    cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), camera), cameras_.end());
}

void RenderPipeline::Render() {
    ++frames_;
    // Inside the frame loop the loop ages the pools, once per frame; a frame rendered on its own
    // ages them here.
    if (!Runtime::InFrame()) RenderTexturePool::Shared().EndFrame();
    // Comes after the frame count and the pool ageing, so both advance even with no cameras.
    if (cameras_.empty()) return;
    VolumeManager::Instance().Update();
    // Sorts a copy, which leaves cameras_ in the order added and keeps each camera alive while
    // feature and pass code runs. The sort is stable: depths 1, 0, 1 render as second, first,
    // third.
    std::vector<CameraPtr> order = cameras_;
    std::stable_sort(order.begin(), order.end(), [](const CameraPtr& a, const CameraPtr& b) { return a->depth < b->depth; });
    for (auto& camera : order)
        if (camera->enabled) RenderCamera(*camera);
}

void RenderPipeline::RenderCamera(Camera& camera) {
    RenderTexturePtr target = camera.ColorTarget();
    // Storage must exist even when the clear flags skip the clear below.
    target->Create();
    if (camera.clearFlags == CameraClearFlags::SolidColor) target->Clear(camera.backgroundColor);

    RenderingData data;
    data.cameraData.camera = &camera;
    data.cameraData.cameraTargetDescriptor = target->descriptor();
    data.cameraData.isSceneViewCamera = camera.cameraType == CameraType::SceneView;
    data.cameraData.postProcessEnabled = camera.renderPostProcessing;
    data.cameraData.isHdrEnabled = target->isHDR();

    ScriptableRenderer renderer(target);
    for (auto& f : features_)
        if (f->isActive) f->AddRenderPasses(renderer, data);

    std::vector<ScriptableRenderPass*> passes = renderer.queuedPasses();
    // Sorting waits until all features have queued, so a pass at event 300 runs before one at 550
    // whichever feature came first. Equal events keep their queue order.
    std::stable_sort(passes.begin(), passes.end(), [](ScriptableRenderPass* a, ScriptableRenderPass* b) {
        return static_cast<int>(a->renderPassEvent) < static_cast<int>(b->renderPassEvent);
    });
    ScriptableRenderContext context(target);
    RenderTexture::SetActive(target);
    for (ScriptableRenderPass* p : passes) p->Execute(context, data);
    context.Submit();
    // Temporaries are per camera: whatever a pass left behind goes back to the pool.
    CommandBuffer::ReleaseAllTemporaries();
    // Drops the global reference, so the target is not kept alive or drawn into by default after
    // this camera.
    RenderTexture::SetActive(nullptr);
}

void RenderPipeline::Clear() {
    features_.clear();
    cameras_.clear();
}

}  // namespace Engine::Gfx

#pragma once
#include <memory>

#include "engine/core/Export.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderPipeline.h"
#include "engine/gfx/Shader.h"

// Plugs the stage's bloom into the render pipeline: one pass, handed to every camera's renderer
// each frame, that reads the blended VornSys::VornEffect::VornBloom settings of the default volume
// stack and records copy, fantasy blur pyramid, glow pyramid and composite into a pooled command
// list. It draws only into pooled temporaries and gives every one back within the frame.
class VORN_SYS_API VornBloomRendererFeature : public Engine::Gfx::ScriptableRendererFeature {
public:
    struct VornBloomSettings {
        Engine::Gfx::RenderPassEvent renderPassEvent = Engine::Gfx::RenderPassEvent::AfterRenderingTransparents;
    };

    VornBloomRendererFeature();
    ~VornBloomRendererFeature() override;

    VornBloomSettings settings;
    // The bloom shader (six passes); assigned before the feature is created.
    Engine::Gfx::ShaderPtr shader;
    // Made from `shader` by the first Create and kept by later ones.
    Engine::Gfx::MaterialPtr material;

    // Makes a new pass; logs "Error,material is Null!" when there is no material to draw with.
    void Create() override;
    // Points the pass at the camera's colour target and the material and enqueues it for every
    // camera; the pass itself decides whether to draw.
    void AddRenderPasses(Engine::Gfx::ScriptableRenderer& renderer, Engine::Gfx::RenderingData& renderingData) override;

private:
    class VornBloomRenderPass;
    std::unique_ptr<VornBloomRenderPass> m_ScriptablePass;
};

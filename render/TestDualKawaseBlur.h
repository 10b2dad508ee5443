#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/ui/RawImage.h"
#include "render/DualKawaseBlur.h"

// Test-scene view: blurs texture2D every frame, after the ordinary updates, and shows the result
// in rawImage. The settings are copied into the blur each frame; the material only at start.
class VORN_SYS_API TestDualKawaseBlur : public Engine::Behaviour {
public:
    // Assigned in the scene.
    Engine::Handle<Engine::UI::RawImage> rawImage;
    // Made when the component starts.
    std::unique_ptr<DualKawaseBlur> dualKawaseBlur;  // each copy makes its own; not copied
    Engine::Gfx::RenderTexturePtr texture2D;
    Engine::Gfx::MaterialPtr material;
    std::int32_t Iteration = 0;
    float BlurRadius = 0;
    float RTDownScaling = 0;

    VORN_COPIED_FIELDS(TestDualKawaseBlur, Engine::Behaviour, rawImage, texture2D, material, Iteration,
                      BlurRadius, RTDownScaling)

protected:
    void Start() override;
    void LateUpdate() override;
};

/*
 * Start creates the blur object that LateUpdate relies on; until it exists, LateUpdate returns
 * early and leaves rawImage untouched.
 */
#include "render/TestDualKawaseBlur.h"

#include "engine/core/ComponentRegistry.h"

void TestDualKawaseBlur::Start() {
    dualKawaseBlur = std::make_unique<DualKawaseBlur>();
    dualKawaseBlur->BlurRadius = BlurRadius;
    dualKawaseBlur->Iteration = Iteration;
    dualKawaseBlur->RTDownScaling = RTDownScaling;
    dualKawaseBlur->Mat = material;
}

void TestDualKawaseBlur::LateUpdate() {
    if (!dualKawaseBlur) return;  // not started yet
    // Copied before BlurTexture runs, so a setting changed in this frame's updates already counts
    // in this frame's image.
    dualKawaseBlur->BlurRadius = BlurRadius;
    dualKawaseBlur->Iteration = Iteration;
    dualKawaseBlur->RTDownScaling = RTDownScaling;
    Engine::Gfx::RenderTexturePtr blurred = dualKawaseBlur->BlurTexture(texture2D);
    rawImage->SetTexture(blurred);
}

VORN_REGISTER_COMPONENT(TestDualKawaseBlur, "TestDualKawaseBlur")

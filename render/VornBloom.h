#pragma once
#include "engine/core/Export.h"
#include "engine/gfx/Volume.h"

namespace VornSys::VornEffect {

// Settings of the stage's bloom, blended by the volume system into each camera's stack and read
// by VornBloomRendererFeature's pass every frame. Listed in the volume menu as
// "VornEffect/VornBloom".
class VORN_SYS_API VornBloom : public Engine::Gfx::VolumeComponentOf<VornBloom> {
public:
    VornBloom();
    ~VornBloom() override;

    // Bloom
    Engine::Gfx::MinFloatParameter Threshold{0.9f, 0.0f};
    Engine::Gfx::MinFloatParameter Intensity{0.0f, 0.0f};
    Engine::Gfx::ClampedFloatParameter scatter{0.7f, 0.0f, 1.0f};
    Engine::Gfx::ColorParameter tint{Engine::Gfx::Color::white(), false, false, true};
    // Quality
    Engine::Gfx::ClampedFloatParameter BlurOffset{2.0f, 0.0f, 3.0f};
    Engine::Gfx::ClampedIntParameter Iteration{2, 1, 8};
    Engine::Gfx::ClampedFloatParameter RTDownScaling{3.0f, 1.0f, 10.0f};
    // Lens Dirt
    Engine::Gfx::TextureParameter dirtTexture{};
    Engine::Gfx::MinFloatParameter dirtIntensity{0.0f, 0.0f};
    // Fantastic Bloom
    Engine::Gfx::BoolParameter FantasticBloom{false};
    Engine::Gfx::ClampedFloatParameter FantasticIntensity{0.5f, 0.0f, 0.5f};
    Engine::Gfx::ClampedFloatParameter FullScreenBloomIntensity{0.2f, 0.0f, 0.5f};
    Engine::Gfx::ColorParameter FantasticTint{Engine::Gfx::Color::white(), false, false, true};
    // Others
    Engine::Gfx::BoolParameter BlurOnly{false};
    Engine::Gfx::BoolParameter IsAllowMSAA{false};

    // The active flag is set and there is something to draw: the fantastic full-screen blur, the
    // blur-only image or a glow of non-zero intensity. Override flags play no part.
    bool IsActive() const override;
    bool IsTileCompatible() const override;
};

}  // namespace VornSys::VornEffect

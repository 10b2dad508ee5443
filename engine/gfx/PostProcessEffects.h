#pragma once
#include "engine/gfx/Volume.h"

namespace Engine::Gfx {

// The pipeline's own post-processing settings that stage code switches on and off. The CPU
// pipeline keeps them in volumes like any other component; no built-in pass draws them.

class VORN_ENGINE_API Bloom : public VolumeComponentOf<Bloom> {
public:
    Bloom() {
        Register(threshold);
        Register(intensity);
        Register(scatter);
        Register(tint);
    }
    MinFloatParameter threshold{0.9f, 0.0f};
    MinFloatParameter intensity{0.0f, 0.0f};
    ClampedFloatParameter scatter{0.7f, 0.0f, 1.0f};
    ColorParameter tint{Color::white(), false, false, true};
    bool IsActive() const override { return active && intensity.value() > 0.0f; }
};

enum class TonemappingMode { None = 0, Neutral = 1, ACES = 2 };

class VORN_ENGINE_API Tonemapping : public VolumeComponentOf<Tonemapping> {
public:
    Tonemapping() { Register(mode); }
    EnumParameter<TonemappingMode> mode{TonemappingMode::None};
    bool IsActive() const override { return active && mode.value() != TonemappingMode::None; }
};

// The volume component of an add-on post-processing package. The engine only keeps it in
// profiles; the package's own passes are not part of this pipeline.
class VORN_ENGINE_API EffectPack : public VolumeComponentOf<EffectPack> {
public:
    EffectPack() = default;
};

}  // namespace Engine::Gfx

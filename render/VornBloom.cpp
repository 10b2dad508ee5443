/*
 * Sets up the bloom settings for the volume system and decides whether they ask for any drawing.
 * The constructor fills in headers and tooltips before it registers the parameters. A static
 * initialiser at the end adds a factory for the component to the volume menu. The bloom render
 * pass asks IsActive before it records anything.
 */
#include "render/VornBloom.h"

#include <memory>

namespace VornSys::VornEffect {

VornBloom::VornBloom() {
    Threshold.header = "Bloom";
    Threshold.tooltip = "Filters out pixels under this level of brightness. Value is in gamma-space.";
    Intensity.tooltip = "Strength of the bloom filter.";
    scatter.tooltip = "Changes the extent of veiling effects.";
    tint.tooltip = "Global tint of the bloom filter.";
    BlurOffset.header = "Quality";
    dirtTexture.header = "Lens Dirt";
    dirtTexture.tooltip = "Dirtiness texture to add smudges or dust to the bloom effect.";
    dirtIntensity.tooltip = "Amount of dirtiness.";
    FantasticBloom.header = "Fantastic Bloom";
    BlurOnly.header = "Others";

    Register(Threshold);
    Register(Intensity);
    Register(scatter);
    Register(tint);
    Register(BlurOffset);
    Register(Iteration);
    Register(RTDownScaling);
    Register(dirtTexture);
    Register(dirtIntensity);
    Register(FantasticBloom);
    Register(FantasticIntensity);
    Register(FullScreenBloomIntensity);
    Register(FantasticTint);
    Register(BlurOnly);
    Register(IsAllowMSAA);
}

VornBloom::~VornBloom() = default;

bool VornBloom::IsActive() const {
    if (!active) return false;
    // Tested apart from Intensity: with the defaults, Intensity 0 means inactive, but switching
    // FantasticBloom on is enough, as FullScreenBloomIntensity starts at 0.2.
    if (FantasticBloom.value() && FullScreenBloomIntensity.value() > 0.0f) return true;
    if (BlurOnly.value()) return true;
    return Intensity.value() > 0.0f;
}

bool VornBloom::IsTileCompatible() const { return false; }

namespace {
// Exists only so that its initialiser runs during static initialisation; nothing reads the value.
[[maybe_unused]] const bool menuRegistered = [] {
    Engine::Gfx::VolumeManager::Instance().RegisterComponentMenu(
        "VornEffect/VornBloom", [] { return std::unique_ptr<Engine::Gfx::VolumeComponent>(new VornBloom()); });
    return true;
}();
}  // namespace

}  // namespace VornSys::VornEffect

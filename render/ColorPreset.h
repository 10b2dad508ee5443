#pragma once
#include <vector>

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"
#include "render/ToonShadowTypes.h"

// Data asset of albedo and shadow colour triples ("Create ScriptableObject/ColorPreset",
// default file "ColorPreset.asset").
class VORN_SYS_API ColorPreset {
public:
    static constexpr const char* kMenuName = "Create ScriptableObject/ColorPreset";
    static constexpr const char* kDefaultFileName = "ColorPreset.asset";

    std::vector<ToonShadowColor> Preset;

    // Context action "GenerateLut": one info line per preset with the albedo's luma, the value
    // drop from albedo to the first shadow and the three HSV colours.
    void GenerateLut() const;

private:
    static float rgb2l(Engine::Gfx::Color c);
    // (H as a fraction of a turn, S, V, 1).
    static Engine::Gfx::Color rgb2hsv(Engine::Gfx::Color c);
    static float rgb2hue(Engine::Gfx::Color c);
};

#pragma once
#include <string>

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"

struct ToonShadowColor {
    Engine::Gfx::Color Albedo;
    Engine::Gfx::Color Shadow1;
    Engine::Gfx::Color Shadow2;
};

// Hue offsets in degrees, saturation and value offsets in percent.
struct ShadowLutSettings {
    float maxLightnessHueOffsetMax = 0;
    float maxLightnessHueOffsetMin = 0;
    float minLightnessHueOffsetMax = 0;
    float minLightnessHueOffsetMin = 0;
    float maxLightnessSaturationOffsetMax = 0;
    float maxLightnessSaturationOffsetMin = 0;
    float minLightnessSaturationOffsetMax = 0;
    float minLightnessSaturationOffsetMin = 0;
    float maxLightnessValueOffsetMax = 0;
    float maxLightnessValueOffsetMin = 0;
    float minLightnessValueOffsetMax = 0;
    float minLightnessValueOffsetMin = 0;
};

enum class LutType { Continuous = 0, Discrete = 1 };

// "Continuous" or "Discrete"; the value's number for anything else.
VORN_SYS_API std::string LutTypeName(LutType type);

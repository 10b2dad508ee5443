#pragma once
#include "engine/core/Export.h"
#include "engine/ui/Color.h"

namespace Engine::UI {

// Hue in degrees [0, 360), saturation and value in [0, 1].
struct HsvColor {
    double h = 0, s = 0, v = 0;
    double normalizedH() const { return h / 360.0; }
};

class VORN_ENGINE_API HSVUtil {
public:
    // Hue in degrees, wrapped into [0, 360) (360 is red again); saturation and value clamped to
    // [0, 1]. A NaN hue counts as 0.
    static Color ConvertHsvToRgb(double hueDegrees, double saturation, double value, float alpha);
    // Channels clamped to [0, 1]; an achromatic colour has hue 0 (and saturation 0).
    static HsvColor ConvertRgbToHsv(Color color);
};

}  // namespace Engine::UI

/*
 * Converts colours between RGB and HSV in double precision, keeping no state between calls.
 * Saturation, value and the RGB inputs are clamped before use and a NaN among them counts as 0.
 * Alpha is handed through towards RGB but has no place in HsvColor.
 */
#include "engine/ui/HSVUtil.h"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

namespace {
double Clamp01(double x) { return std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0); }
}  // namespace

Color HSVUtil::ConvertHsvToRgb(double hueDegrees, double saturation, double value, float alpha) {
    double s = Clamp01(saturation), v = Clamp01(value);
    double h = std::isfinite(hueDegrees) ? std::fmod(hueDegrees, 360.0) : 0.0;
    if (h < 0) h += 360.0;
    // Adding 360 to a tiny negative hue can round to exactly 360.
    if (h >= 360.0) h = 0;
    double c = v * s;
    double hp = h / 60.0;
    // Hue 90 gives hp 1.5 and x = c / 2, so red is half of green.
    double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) r = c, g = x;
    else if (hp < 2) r = x, g = c;
    else if (hp < 3) g = c, b = x;
    else if (hp < 4) g = x, b = c;
    else if (hp < 5) r = x, b = c;
    else r = c, b = x;
    double m = v - c;
    return {static_cast<float>(r + m), static_cast<float>(g + m), static_cast<float>(b + m), alpha};
}

HsvColor HSVUtil::ConvertRgbToHsv(Color color) {
    double r = Clamp01(color.r), g = Clamp01(color.g), b = Clamp01(color.b);
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    double delta = max - min;
    HsvColor out;
    out.v = max;
    out.s = max > 0 ? delta / max : 0;
    if (delta > 0) {
        double h;
        if (max == r) h = std::fmod((g - b) / delta, 6.0);
        else if (max == g) h = (b - r) / delta + 2;
        else h = (r - g) / delta + 4;
        h *= 60;
        // Red as maximum with blue above green gives a negative angle, such as -30, which becomes
        // 330.
        if (h < 0) h += 360;
        if (h >= 360) h -= 360;
        out.h = h;
    }
    return out;
}

}  // namespace Engine::UI

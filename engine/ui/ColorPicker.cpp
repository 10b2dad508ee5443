#include "engine/ui/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/HSVUtil.h"

namespace Engine::UI {

void ColorPicker::SetCurrentColor(Color c) {
    if (c == color_) return;
    color_ = c;
    RgbChanged();
    SendChanged();
}

float ColorPicker::GetValue(ColorValues channel) const {
    switch (channel) {
    case ColorValues::R: return color_.r;
    case ColorValues::G: return color_.g;
    case ColorValues::B: return color_.b;
    case ColorValues::A: return color_.a;
    case ColorValues::Hue: return h_;
    case ColorValues::Saturation: return s_;
    case ColorValues::Value: return v_;
    }
    return 0;
}

void ColorPicker::AssignColor(ColorValues channel, float value) {
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    switch (channel) {
    case ColorValues::R: color_.r = value; RgbChanged(); break;
    case ColorValues::G: color_.g = value; RgbChanged(); break;
    case ColorValues::B: color_.b = value; RgbChanged(); break;
    case ColorValues::A: color_.a = value; break;
    case ColorValues::Hue: h_ = value; HsvChanged(); break;
    case ColorValues::Saturation: s_ = value; HsvChanged(); break;
    case ColorValues::Value: v_ = value; HsvChanged(); break;
    default: return;
    }
    SendChanged();
}

void ColorPicker::RgbChanged() {
    HsvColor hsv = HSVUtil::ConvertRgbToHsv(color_);
    h_ = static_cast<float>(hsv.normalizedH());
    s_ = static_cast<float>(hsv.s);
    v_ = static_cast<float>(hsv.v);
}

void ColorPicker::HsvChanged() {
    color_ = HSVUtil::ConvertHsvToRgb(static_cast<double>(h_) * 360.0, s_, v_, color_.a);
}

void ColorPicker::SendChanged() {
    onValueChanged_.Invoke(color_);
    onHSVChanged_.Invoke(h_, s_, v_);
}

VORN_REGISTER_COMPONENT(ColorPicker, "ColorPicker")

}  // namespace Engine::UI

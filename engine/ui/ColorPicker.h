#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/ui/Color.h"
#include "engine/ui/Event.h"

namespace Engine::UI {

// The channels a colour picker edits, each as a value in [0, 1].
enum class ColorValues { R = 0, G = 1, B = 2, A = 3, Hue = 4, Saturation = 5, Value = 6 };

// A colour held both as RGBA and as HSV (hue kept in [0, 1]; it survives through greys set by the
// HSV channels). Every assignment raises, synchronously and in this order, onValueChanged with the
// colour and onHSVChanged with (hue, saturation, value), all in [0, 1].
class VORN_ENGINE_API ColorPicker : public Behaviour {
public:
    Color CurrentColor() const { return color_; }
    // RGBA assignment; HSV follows the colour. Does nothing when the colour is unchanged.
    void SetCurrentColor(Color c);
    float H() const { return h_; }
    float S() const { return s_; }
    float V() const { return v_; }
    float GetValue(ColorValues channel) const;

    // Assigns one channel; value clamped to [0, 1]. A NaN value or an unknown channel is ignored.
    // R, G, B, A change the colour and recompute HSV; Hue, Saturation, Value recompute the colour.
    void AssignColor(ColorValues channel, float value);

    Event<Color>& onValueChanged() { return onValueChanged_; }
    Event<float, float, float>& onHSVChanged() { return onHSVChanged_; }

    VORN_COPIED_FIELDS(ColorPicker, Behaviour, color_, h_, s_, v_)

private:
    void RgbChanged();
    void HsvChanged();
    void SendChanged();

    Color color_ = Color::white();
    float h_ = 0, s_ = 0, v_ = 1;
    // Listeners stay with the picker they were added to; a copy starts with none.
    Event<Color> onValueChanged_;
    Event<float, float, float> onHSVChanged_;
};

}  // namespace Engine::UI

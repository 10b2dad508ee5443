#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Event.h"

class RadialSlider;

// Binds the RadialSlider on the same object to one channel of a colour picker, both ways. The
// channel runs counter-clockwise from the right: right 1, top 0.25, left 0.5, bottom 0.75. The
// picker's own notifications clear `listen`, so the slider does not re-apply its echo, and the
// first slider value after any outside change of the picker is skipped.
//
// ColorPicker and type are the scene's to set before the component wakes (the object is woken
// when it first becomes active); the subscriptions are made on wake and removed on destroy.
class VORN_SYS_API RadialColorSlider : public Engine::Behaviour {
public:
    RadialColorSlider() = default;

    Engine::Handle<Engine::UI::ColorPicker> ColorPicker;
    Engine::UI::ColorValues type = Engine::UI::ColorValues::R;

    VORN_COPIED_FIELDS(RadialColorSlider, Engine::Behaviour, ColorPicker, type)

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ColorChanged(Engine::UI::Color newColor);
    void HSVChanged(float hue, float saturation, float value);
    void SliderChanged(float newValue);

    // Found and subscribed on wake; not copied.
    Engine::Handle<RadialSlider> slider;
    bool listen = true;
    // The picker and slider event the subscriptions were made on, so destroy removes exactly
    // those (the slider's event may have been replaced since).
    Engine::Handle<Engine::UI::ColorPicker> subscribedPicker_;
    std::weak_ptr<Engine::UI::Event<float>> subscribedSliderEvent_;
    std::uint64_t colorListener_ = 0;
    std::uint64_t hsvListener_ = 0;
    std::uint64_t sliderListener_ = 0;
};

/*
 * Links a radial slider with one channel of a colour picker in both directions. Picker events move
 * the slider through ColorChanged or HSVChanged, depending on type, and slider events reach the
 * picker through SliderChanged. The shared flag listen keeps a picker change from echoing: the
 * picker handler clears it, and the slider event that follows sends nothing back and sets it
 * again.
 */
#include "stage/RadialColorSlider.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/NullReference.h"
#include "stage/RadialSlider.h"

using Engine::UI::ColorValues;

void RadialColorSlider::Awake() {
    slider = GetComponent<RadialSlider>();
    Engine::UI::ColorPicker* picker = ColorPicker.get();
    // Both checks come before the first AddListener, so a throw here leaves no listener behind.
    if (!picker) throw Engine::NullReference("RadialColorSlider: ColorPicker is not set");
    if (!slider) throw Engine::NullReference("RadialColorSlider needs a RadialSlider on its object");
    // Remembered separately so that OnDestroy removes the listeners from this picker, whatever
    // ColorPicker refers to by then.
    subscribedPicker_ = picker;
    colorListener_ = picker->onValueChanged().AddListener([this](Engine::UI::Color c) { ColorChanged(c); });
    hsvListener_ = picker->onHSVChanged().AddListener([this](float h, float s, float v) { HSVChanged(h, s, v); });
    subscribedSliderEvent_ = slider->onValueChangedEvent();
    sliderListener_ = slider->onValueChanged().AddListener([this](float v) { SliderChanged(v); });
}

void RadialColorSlider::OnDestroy() {
    if (auto* picker = subscribedPicker_.get()) {
        picker->onValueChanged().RemoveListener(colorListener_);
        picker->onHSVChanged().RemoveListener(hsvListener_);
    }
    // The event is held weakly, so if it is already gone the removal is skipped.
    if (auto event = subscribedSliderEvent_.lock()) event->RemoveListener(sliderListener_);
    subscribedSliderEvent_.reset();
    colorListener_ = hsvListener_ = sliderListener_ = 0;
}

void RadialColorSlider::ColorChanged(Engine::UI::Color newColor) {
    listen = false;
    switch (type) {
    case ColorValues::R: slider->SetNormalizedValue(newColor.r); break;
    case ColorValues::G: slider->SetNormalizedValue(newColor.g); break;
    case ColorValues::B: slider->SetNormalizedValue(newColor.b); break;
    case ColorValues::A: slider->SetNormalizedValue(newColor.a); break;
    default: break;
    }
}

void RadialColorSlider::HSVChanged(float hue, float saturation, float value) {
    listen = false;
    switch (type) {
    case ColorValues::Hue: slider->SetNormalizedValue(hue); break;
    case ColorValues::Saturation: slider->SetNormalizedValue(saturation); break;
    case ColorValues::Value: slider->SetNormalizedValue(value); break;
    default: break;
    }
}

void RadialColorSlider::SliderChanged(float) {
    if (listen) {
        // Shifts the position back by a quarter turn, wraps it and reverses it: 0.5 gives w = 0.25
        // and sends 0.75, while 0.1 gives -0.15, wraps to 0.85 and sends 0.15.
        float w = slider->normalizedValue() - 0.25f;
        if (w < 0) w += 1.0f;
        ColorPicker->AssignColor(type, 1.0f - w);
    }
    listen = true;
}

VORN_REGISTER_COMPONENT(RadialColorSlider, "RadialColorSlider")

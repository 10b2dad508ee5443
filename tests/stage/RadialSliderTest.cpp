/*
 * Presses and drags a pointer on a radial slider and checks what reaches the colour picker bound
 * to it. On a frame with the pointer down the slider raises a clockwise fraction of a turn. The
 * binding converts it to a channel value and sets the picker, whose notification writes that value
 * back into the slider without raising the slider's event again. A change made on the picker
 * itself also reaches the slider, and the binding then ignores the next slider value.
 */
#include <gtest/gtest.h>

#include "StageFixture.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/EventSystem.h"
#include "stage/RadialColorSlider.h"
#include "stage/RadialSlider.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

constexpr Vector2 kCentre{300, 300};

class RadialSliders : public VornTest::StageTest {
protected:
    // A 200 x 200 ring centred on kCentre bound to the picker's channel.
    void Build(ColorValues channel) {
        auto* canvas = MakeCanvas();
        picker = GameObject::Create("picker")->AddComponent<ColorPicker>();
        Image* ring = Box("ring", canvas->transform(), kCentre.x, kCentre.y, 200, 200, {0.5f, 0.5f});
        slider = ring->gameObject()->AddComponent<RadialSlider>();
        // The ring is inactive while the binding is added, so picker and channel are already set
        // when it becomes active.
        ring->gameObject()->SetActive(false);
        binding = ring->gameObject()->AddComponent<RadialColorSlider>();
        binding->ColorPicker = picker;
        binding->type = channel;
        ring->gameObject()->SetActive(true);
        picker->onValueChanged().AddListener([this](Color) { ++pickerNotes; });
        slider->onValueChanged().AddListener([this](float v) {
            ++sliderNotes;
            notified = v;
        });
    }
    ColorPicker* picker = nullptr;
    RadialSlider* slider = nullptr;
    RadialColorSlider* binding = nullptr;
    int pickerNotes = 0;
    int sliderNotes = 0;
    float notified = -1;  // the value the slider last raised (the picker's echo then overwrites it)
};

// The slider counts clockwise from the top, the channel counterclockwise from the right, with 1
// instead of 0 at the right itself. So channel = 1.25 - slider, less 1 when above 1: left gives
// 1.25 - 0.75 = 0.5, above gives 1.25 - 0, thus 0.25.
TEST_F(RadialSliders, PressAroundTheRingSetsSliderAndChannel) {
    Build(ColorValues::R);
    struct Case {
        Vector2 offset;
        float slider, channel;
    } cases[] = {
        {{0, 90}, 0.0f, 0.25f},      // above
        {{90, 0}, 0.25f, 1.0f},      // right
        {{0, -90}, 0.5f, 0.75f},     // below
        {{-90, 0}, 0.75f, 0.5f},     // left
        {{60, 60}, 0.125f, 0.125f},  // upper right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        Vector2 p = kCentre + c.offset;
        EventSystem::PointerDown(0, p);
        Frame();
        EXPECT_TRUE(slider->isPointerDown);
        EXPECT_NEAR(notified, c.slider, 1e-6);
        EXPECT_NEAR(picker->CurrentColor().r, c.channel, 1e-6);
        // Exact, since the slider now holds the picker's value: a press at the right raises 0.25
        // but leaves the slider at 1.
        EXPECT_EQ(slider->normalizedValue(), picker->CurrentColor().r);
        EventSystem::PointerUp(0, p);
    }
}

TEST_F(RadialSliders, HeldStillAssignsEveryFrameAndDragFollows) {
    Build(ColorValues::Value);
    EventSystem::PointerDown(0, kCentre + Vector2{90, 0});
    Frames(3);
    EXPECT_EQ(sliderNotes, 3);
    // Frames 2 and 3 assign the same 1.0 again, and the picker still notifies each time.
    EXPECT_EQ(pickerNotes, 3);
    EXPECT_FLOAT_EQ(picker->V(), 1.0f);

    EventSystem::PointerMove(0, kCentre + Vector2{0, -90});
    Frame();
    EXPECT_FLOAT_EQ(notified, 0.5f);
    EXPECT_FLOAT_EQ(picker->V(), 0.75f);
}

TEST_F(RadialSliders, ReleaseStopsNotifications) {
    Build(ColorValues::G);
    EventSystem::PointerDown(0, kCentre + Vector2{90, 0});
    Frame();
    EventSystem::PointerUp(0, kCentre + Vector2{90, 0});
    EXPECT_FALSE(slider->isPointerDown);
    // Left of the centre would raise 0.75 and set the channel to 0.5 if the slider still followed
    // the pointer.
    EventSystem::PointerMove(0, kCentre + Vector2{-90, 0});
    Frames(2);
    EXPECT_EQ(sliderNotes, 1);
    EXPECT_FLOAT_EQ(notified, 0.25f);
    EXPECT_FLOAT_EQ(picker->CurrentColor().g, 1.0f);
}

// After an outside change of the picker the first slider value is skipped, the next applied.
TEST_F(RadialSliders, OutsideChangeSkipsTheFirstSliderValue) {
    struct Case {
        const char* name;
        ColorValues channel;
        bool colourOnly;  // only the colour notification (a hue slider still clears its flag)
    } cases[] = {{"red", ColorValues::R, false}, {"hue, colour note", ColorValues::Hue, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        pickerNotes = sliderNotes = 0;
        Build(c.channel);
        if (c.colourOnly) {
            // Raises the colour event by hand, without changing the picker's own colour.
            picker->onValueChanged().Invoke(Color{0.2f, 0.4f, 0.6f, 1});
        } else {
            picker->SetCurrentColor(Color{0.2f, 0.4f, 0.6f, 1});
            // The control's value reaches the slider raw.
            EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.2f);
        }
        float before = picker->GetValue(c.channel);
        int notesBefore = pickerNotes;
        EventSystem::PointerDown(0, kCentre + Vector2{0, -90});
        Frame();
        EXPECT_EQ(picker->GetValue(c.channel), before);
        EXPECT_EQ(pickerNotes, notesBefore);
        Frame();
        EXPECT_FLOAT_EQ(picker->GetValue(c.channel), 0.75f);
        Frame();
        // Frames 2 and 3 both count: the picker's echo of the binding's own write does not cause
        // another skip.
        EXPECT_EQ(pickerNotes, notesBefore + 2);
        EventSystem::PointerUp(0, kCentre);
    }
}

TEST_F(RadialSliders, HueSliderIgnoresColourButTakesHsv) {
    Build(ColorValues::Hue);
    slider->SetNormalizedValue(0.9f);
    picker->onValueChanged().Invoke(Color{0.5f, 0.5f, 0.5f, 1});
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.9f);
    // Three different numbers show that the hue is the component taken.
    picker->onHSVChanged().Invoke(0.3f, 0.6f, 0.7f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.3f);
}

TEST_F(RadialSliders, DestroyRemovesTheSubscriptions) {
    Build(ColorValues::R);
    // The counts are compared with these and not with zero, because the test's own listeners stay
    // subscribed.
    std::size_t colour = picker->onValueChanged().listenerCount();
    std::size_t hsv = picker->onHSVChanged().listenerCount();
    std::size_t sliderListeners = slider->onValueChanged().listenerCount();
    Destroy(binding);
    Frame();
    EXPECT_EQ(picker->onValueChanged().listenerCount(), colour - 1);
    EXPECT_EQ(picker->onHSVChanged().listenerCount(), hsv - 1);
    EXPECT_EQ(slider->onValueChanged().listenerCount(), sliderListeners - 1);
    EventSystem::PointerDown(0, kCentre + Vector2{90, 0});
    Frame();
    EXPECT_EQ(pickerNotes, 0);
}

TEST_F(RadialSliders, DestroyRemovesOnlyItsOwnSubscriptions) {
    Build(ColorValues::R);
    // The slider's event replaced: the binding's listener went with the old one.
    auto replacement = std::make_shared<RadialSlider::ValueChangedEvent>();
    slider->SetOnValueChanged(replacement);
    int heard = 0;
    replacement->AddListener([&heard](float) { ++heard; });
    // The binding's clean-up now meets an event that never held its listener; it must leave the
    // test's one in place.
    Destroy(binding);
    Frame();
    replacement->Invoke(0.5f);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(replacement->listenerCount(), 1u);
}

}  // namespace

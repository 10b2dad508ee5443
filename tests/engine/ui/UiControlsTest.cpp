/*
 * Checks how sliders, toggles and toggle groups change their values and when they tell their
 * listeners. Values arrive through setters or through pointer events sent to EventSystem, and both
 * ways end in the same onValueChanged event. Clamping and rounding come before the comparison with
 * the old value, so a listener hears only real changes, and the WithoutNotify setters stay silent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

using namespace Engine;
using namespace Engine::UI;

namespace {
class UiControls : public VornTest::EngineTest {
protected:
    // Builds the control without a canvas, which is enough for tests that use setters only; the
    // pointer tests make their own canvas.
    template <typename T>
    T* Make(const char* name) {
        return RectTransform::CreateObject(name)->gameObject()->AddComponent<T>();
    }
};
}  // namespace

TEST_F(UiControls, SliderClampsAndNotifiesOnlyOnChange) {
    auto* s = Make<Slider>("s");
    s->SetMinValue(-1);
    s->SetMaxValue(3);
    std::vector<float> seen;
    s->onValueChanged().AddListener([&](float v) { seen.push_back(v); });
    s->SetValue(2.5f);
    s->SetValue(2.5f);  // same: nothing
    s->SetValue(7);     // clamped to 3
    s->SetValue(9);     // still 3: nothing
    s->SetValue(-5);    // clamped to -1
    // NaN is dropped: seen gets no entry for it.
    s->SetValue(std::numeric_limits<float>::quiet_NaN());
    s->SetValueWithoutNotify(0);
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 3, -1}));
    EXPECT_EQ(s->value(), 0);
    // 0 lies one unit above -1 in a range 4 wide: 0.25. Halfway is then -1 + 0.5 * 4 = 1.
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
    s->SetNormalizedValue(0.5f);
    EXPECT_EQ(s->value(), 1);
    // Narrowing the range re-clamps, and tells.
    s->SetMaxValue(0.5f);
    EXPECT_EQ(s->value(), 0.5f);
    EXPECT_EQ(seen.back(), 0.5f);
}

TEST_F(UiControls, SliderWholeNumbersRoundHalvesToEven) {
    auto* s = Make<Slider>("s");
    s->SetMaxValue(10);
    s->SetValue(2.4f);
    std::vector<float> seen;
    s->onValueChanged().AddListener([&](float v) { seen.push_back(v); });
    s->SetWholeNumbers(true);  // 2.4 -> 2, notified
    // Ties go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, but 1.5 gives 2 and 3.5 gives
    // 4; 12 and -3 are clamped.
    struct {
        float in, out;
    } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.49f, 3}, {3.5f, 4}, {9.7f, 10}, {12, 10}, {-3, 0}};
    for (auto c : cases) {
        s->SetValueWithoutNotify(c.in);
        EXPECT_EQ(s->value(), c.out) << c.in;
    }
    EXPECT_EQ(seen, (std::vector<float>{2}));
}

TEST_F(UiControls, SliderFollowsThePointer) {
    Screen::SetResolution(1000, 1000);
    auto* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
    auto* rt = RectTransform::CreateObject("s", canvas->transform());
    rt->SetSizeDelta({400, 20});  // centred: x 300..700
    rt->gameObject()->AddComponent<Image>();
    auto* s = rt->gameObject()->AddComponent<Slider>();
    s->SetMaxValue(100);
    std::vector<float> seen;
    s->onValueChanged().AddListener([&](float v) { seen.push_back(v); });
    // x counts from the left edge at 300 over a width of 400: 400 gives 25 and 600 gives 75.
    EventSystem::PointerDown(1, {400, 500});
    EventSystem::PointerMove(1, {600, 505});
    EventSystem::PointerMove(1, {900, 505});  // past the end: 100
    EventSystem::PointerUp(1, {900, 505});
    EXPECT_EQ(seen, (std::vector<float>{25, 75, 100}));
    s->SetDirection(Slider::Direction::RightToLeft);
    // Measured from the right edge now: (700 - 400) / 400 = 0.75.
    EventSystem::PointerDown(1, {400, 500});
    EXPECT_EQ(s->value(), 75);
    EventSystem::PointerUp(1, {400, 500});
    s->SetInteractable(false);
    // Would give 25 if the slider still reacted.
    EventSystem::PointerDown(1, {600, 500});
    EXPECT_EQ(s->value(), 75);
}

TEST_F(UiControls, ToggleFlipsOnClickAndNotifies) {
    Screen::SetResolution(1000, 1000);
    auto* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
    auto* rt = RectTransform::CreateObject("t", canvas->transform());
    rt->gameObject()->AddComponent<Image>();
    auto* t = rt->gameObject()->AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged().AddListener([&](bool on) { seen.push_back(on); });
    // The toggle sits at the screen's centre; a press and a release there make one click.
    EventSystem::PointerDown(1, {500, 500});
    EventSystem::PointerUp(1, {500, 500});
    EXPECT_TRUE(t->isOn());
    t->SetIsOn(true);  // unchanged: nothing
    EventSystem::PointerDown(1, {500, 500});
    EventSystem::PointerUp(1, {500, 500});
    t->SetIsOnWithoutNotify(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(t->isOn());
}

TEST_F(UiControls, ToggleGroupKeepsOneOn) {
    auto* group = GameObject::Create("group")->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        auto* t = Make<Toggle>("t");
        t->SetGroup(group);
        // i is captured by value because the listener runs after the loop variable is gone.
        t->onValueChanged().AddListener([&seen, i](bool on) { seen.push_back(std::to_string(i) + (on ? "on" : "off")); });
        toggles.push_back(t);
    }
    toggles[0]->SetIsOn(true);
    toggles[2]->SetIsOn(true);
    // Turning 2 on first switches 0 off, and that toggle's listener hears it before 2's own.
    EXPECT_EQ(seen, (std::vector<std::string>{"0on", "0off", "2on"}));
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[2]}));
    // Switching the last one off is refused unless the group allows it.
    toggles[2]->SetIsOn(false);
    EXPECT_TRUE(toggles[2]->isOn());
    // The refused change is not reported either.
    EXPECT_EQ(seen.size(), 3u);
    group->SetAllowSwitchOff(true);
    toggles[2]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    // A destroyed toggle leaves the group.
    Destroy(toggles[1]->gameObject());
    // The destroyed toggle goes away during a frame, so the count is read only after this.
    Frame();
    EXPECT_EQ(group->toggles().size(), 2u);
    // Out of the group, toggles are independent.
    toggles[0]->SetGroup(nullptr);
    toggles[0]->SetIsOn(true);
    toggles[2]->SetIsOn(true);
    // Toggle 2 is still in the group, but turning it on no longer reaches toggle 0.
    EXPECT_TRUE(toggles[0]->isOn());
}

/*
 * Keeps a slider's value in step with its limits and turns pointer positions into values. Value
 * changes go through Set, which stores the new value before raising the event, so a listener
 * reading value() sees it. A press or drag passes through SetFromPointer and SetNormalizedValue to
 * get there.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {
float RoundHalfEven(float v) {
    float r = std::floor(v + 0.5f);
    // 2.5 first becomes 3, which is odd, so it drops to 2; 3.5 becomes 4 and stays.
    if (r - v == 0.5f && std::fmod(r, 2.0f) != 0) r -= 1;
    return r;
}
}  // namespace

float Slider::Clamp(float v) const {
    // The limits may be reversed, but std::clamp needs its lower bound first.
    v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    return wholeNumbers_ ? RoundHalfEven(v) : v;
}

void Slider::Set(float v, bool notify) {
    if (std::isnan(v)) return;
    float next = Clamp(v);
    if (next == value_) return;
    value_ = next;
    if (notify) onValueChanged_.Invoke(value_);
}

void Slider::SetMinValue(float v) {
    if (std::isnan(v) || v == minValue_) return;
    minValue_ = v;
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    if (std::isnan(v) || v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
    if (on == wholeNumbers_) return;
    wholeNumbers_ = on;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // Equal limits would divide by zero. Reversed limits work because both differences change
    // sign.
    if (minValue_ == maxValue_) return 0;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) return;
    t = std::clamp(t, 0.0f, 1.0f);
    SetValue(minValue_ + (maxValue_ - minValue_) * t);
}

void Slider::SetFromPointer(const PointerEventData& e) {
    if (!IsInteractable()) return;
    RectTransform* rt = GetComponent<RectTransform>();
    Vector2 local;
    if (!rt || !rt->ScreenPointToLocal(e.position, local)) return;
    Rect r = rt->rect();
    bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    float extent = horizontal ? r.width : r.height;
    if (extent <= 0) return;
    // With x from -100 to 100, local x 50 gives 0.75, which RightToLeft turns into 0.25.
    float t = horizontal ? (local.x - r.x) / extent : (local.y - r.y) / extent;
    t = std::clamp(t, 0.0f, 1.0f);
    if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The pressed state is recorded even when the slider is not interactable; only the value
    // change is held back.
    Selectable::OnPointerDown(e);
    SetFromPointer(e);
}
void Slider::OnDrag(PointerEventData& e) { SetFromPointer(e); }

VORN_REGISTER_COMPONENT(Slider, "Slider")

}  // namespace Engine::UI

/*
 * Pointer handlers record the screen position and the pressed flag and compute nothing. Update
 * turns them into a value and raises the event. Listeners therefore run from the frame update,
 * once per pressed frame even when the pointer rests.
 */
#include "stage/RadialSlider.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/NullReference.h"
#include "engine/ui/RectTransform.h"

using Engine::UI::PointerEventData;

RadialSlider::RadialSlider() : _onValueChanged(std::make_shared<ValueChangedEvent>()) {}

void RadialSlider::SetOnValueChanged(std::shared_ptr<ValueChangedEvent> event) {
    if (!event) throw Engine::NullReference("RadialSlider: onValueChanged must not be null");
    _onValueChanged = std::move(event);
}

void RadialSlider::OnPointerEnter(PointerEventData& eventData) { m_screenPos = eventData.position; }

void RadialSlider::OnPointerDown(PointerEventData& eventData) {
    m_screenPos = eventData.position;
    isPointerDown = true;
}

void RadialSlider::OnPointerUp(PointerEventData&) {
    isPointerDown = false;
    m_screenPos = Engine::Vector2{0, 0};
}

void RadialSlider::OnDrag(PointerEventData& eventData) { m_screenPos = eventData.position; }

void RadialSlider::Update() {
    if (!isPointerDown) return;
    m_targetAngle = GetAngleFromMousePoint();
    // Hold a reference: a listener may replace the event while it is raised.
    auto event = _onValueChanged;
    event->Invoke(m_targetAngle);
}

float RadialSlider::GetAngleFromMousePoint() {
    auto* rect = GetComponent<Engine::UI::RectTransform>();
    if (!rect) throw Engine::NullReference("RadialSlider needs a RectTransform on its object");
    // A failed conversion (rectangle edge-on to the screen) counts as the pivot itself.
    m_localPos = Engine::Vector2{0, 0};
    rect->ScreenPointToLocal(m_screenPos, m_localPos);
    // Negating y makes the angle grow clockwise, and adding 90 puts zero at the top. Local point
    // (-1, 1), up and to the left, gives -135 + 90 = -45, wrapped to 315, so 0.875. The pivot
    // itself gives 0.25.
    float a = std::atan2(-m_localPos.y, m_localPos.x) * 180.0f / 3.1415927f + 90.0f;
    if (a < 0) a += 360.0f;
    return a / 360.0f;
}

VORN_REGISTER_COMPONENT(RadialSlider, "RadialSlider")

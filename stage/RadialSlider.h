#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"
#include "engine/core/Math.h"
#include "engine/ui/Event.h"
#include "engine/ui/PointerEvents.h"

// A circular slider over its UI rectangle: while pressed, the pointer's angle around the pivot is
// the value in [0, 1): 0 straight above, growing clockwise (0.25 right, 0.5 below, 0.75 left).
// The value and the notification are refreshed every frame while the pointer is down.
class VORN_SYS_API RadialSlider : public Engine::Behaviour,
                                  public Engine::UI::IPointerEnterHandler,
                                  public Engine::UI::IPointerDownHandler,
                                  public Engine::UI::IPointerUpHandler,
                                  public Engine::UI::IDragHandler {
public:
    using ValueChangedEvent = Engine::UI::Event<float>;

    RadialSlider();

    float normalizedValue() const { return m_targetAngle; }
    // Does not notify.
    void SetNormalizedValue(float value) { m_targetAngle = value; }
    ValueChangedEvent& onValueChanged() { return *_onValueChanged; }
    // The event itself, for a subscriber that must later find the one it subscribed to.
    const std::shared_ptr<ValueChangedEvent>& onValueChangedEvent() const { return _onValueChanged; }
    // Replaces the event (its listeners go with it).
    void SetOnValueChanged(std::shared_ptr<ValueChangedEvent> event);

    bool isPointerDown = false;

    void OnPointerEnter(Engine::UI::PointerEventData& eventData) override;
    void OnPointerDown(Engine::UI::PointerEventData& eventData) override;
    void OnPointerUp(Engine::UI::PointerEventData& eventData) override;
    void OnDrag(Engine::UI::PointerEventData& eventData) override;

protected:
    void Update() override;

private:
    float GetAngleFromMousePoint();

    // Screen pixels of the last pointer position, and the same in the rectangle's local space. The
    // canvases are screen-space overlays, so the conversion needs no event camera.
    Engine::Vector2 m_screenPos;
    Engine::Vector2 m_localPos;
    float m_targetAngle = 0;
    std::shared_ptr<ValueChangedEvent> _onValueChanged;
};

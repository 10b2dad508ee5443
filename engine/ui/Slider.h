#pragma once
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/ui/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

// A value between minValue and maxValue (in either order), optionally whole numbers (halves round
// to the even neighbour). Changing the value raises onValueChanged with the new value; setting the
// same value, or a NaN, does nothing. Changing the limits or wholeNumbers re-clamps the value
// (notifying when that changes it). Pressing or dragging on the slider's rectangle sets the
// value from the pointer's place along the direction.
class VORN_ENGINE_API Slider : public Selectable, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d) { direction_ = d; }

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The value's place between minValue (0) and maxValue (1); 0 when they are equal.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    Event<float>& onValueChanged() { return onValueChanged_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

    VORN_COPIED_FIELDS(Slider, Selectable, minValue_, maxValue_, wholeNumbers_, value_, direction_)

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;
    void SetFromPointer(const PointerEventData& e);

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    Direction direction_ = Direction::LeftToRight;
    Event<float> onValueChanged_;  // listeners stay with this slider; not copied
};

}  // namespace Engine::UI

#pragma once
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/Input.h"
#include "engine/ui/PointerEvents.h"

namespace Engine::UI {

// Pointer events for the UI, driven by tests (PointerDown/Move/Up) or by the host's touches
// (TouchInputModule). Main thread; state is per run (cleared by Runtime::Reset).
//
// Raycast: every raycast-target graphic, enabled and active, under an enabled root canvas, whose
// rectangle contains the point; topmost (last drawn) first.
// Delivery for a pointer, at each call:
//   - enter/exit: when the topmost object under the pointer changes, exit goes to the old object
//     and its ancestors up to the first ancestor shared with the new one, enter to the new object
//     and its ancestors up to that shared one;
//   - down: to the first object from the hit upward with a down handler; the pressed object is
//     that one or, with none, the first with a click handler. The drag object is the first
//     with a drag handler;
//   - move while pressed: once the pointer is dragThreshold pixels from the press, begin-drag, then
//     drag on every move. A drag that starts on another object than the pressed one sends up to
//     the pressed object and cancels its click;
//   - up: to the pressed object; click to it when the pointer is released over it (its click
//     handler is the one found from the hit upward); end-drag to the drag object when dragging.
class VORN_ENGINE_API EventSystem {
public:
    static std::vector<RaycastResult> RaycastAll(Vector2 screen);

    static void PointerDown(int pointerId, Vector2 screen);
    static void PointerMove(int pointerId, Vector2 screen);
    static void PointerUp(int pointerId, Vector2 screen);
    // Ends a press without a click (a cancelled touch).
    static void PointerCancel(int pointerId);
    // Sends exit to everything the pointer hovers and forgets it.
    static void RemovePointer(int pointerId);
    // One frame of touches: began = down, moved/stationary = move, ended = up, cancelled = cancel;
    // ended and cancelled touches are then removed.
    static void ProcessTouches(const std::vector<Touch>& touches);

    // The pointer's state, or null when it is unknown.
    static const PointerEventData* GetPointer(int pointerId);

    static float dragThreshold();
    static void SetDragThreshold(float pixels);
};

}  // namespace Engine::UI

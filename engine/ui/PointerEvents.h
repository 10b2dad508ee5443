#pragma once
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace Engine::UI {

class Graphic;

// One hit of a pointer raycast.
struct RaycastResult {
    Handle<GameObject> gameObject;
    Handle<Graphic> graphic;
    Vector2 screenPosition;
    int sortingOrder = 0;  // of the root canvas
    int drawOrder = 0;     // within the root canvas, later draws over earlier
};

// The state of one pointer (a touch or a test's pointer), handed to the handlers. Positions are in
// screen space: pixels, origin bottom-left, y up.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;          // since the previous position of this pointer
    Vector2 pressPosition;  // where the current press began
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Handle<GameObject> pointerEnter;     // the topmost object under the pointer
    Handle<GameObject> pointerPress;     // the object that took the press (down or click handler)
    Handle<GameObject> rawPointerPress;  // the object hit by the press
    Handle<GameObject> pointerDrag;      // the object that takes drag events
    std::vector<Handle<GameObject>> hovered;  // pointerEnter and its ancestors that got an enter
    bool pressed = false;
    bool dragging = false;
    bool eligibleForClick = false;
};

// Handler interfaces: a component implementing one receives that event when the event system
// delivers it to the component's object (enabled, active behaviours only; every such component on
// the object gets it).
class VORN_ENGINE_API IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class VORN_ENGINE_API IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class VORN_ENGINE_API IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class VORN_ENGINE_API IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class VORN_ENGINE_API IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class VORN_ENGINE_API IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class VORN_ENGINE_API IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class VORN_ENGINE_API IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace Engine::UI

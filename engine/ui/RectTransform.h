#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace Engine {
class GameObject;
class Transform;
}

namespace Engine::UI {

// The rectangle of a UI object, laid out inside its parent's rectangle. It sits beside the object's
// Transform and drives that Transform's local x and y (the pivot's place in the parent); rotation,
// scale and z stay the Transform's own. Layout is computed when asked, from the root down, so a
// parent's size change reaches its children without any update step.
//
// Parent rectangle: the parent's RectTransform rect, or an empty rectangle at the parent's origin
// when the parent has none. A root Canvas is sized to the screen (see Canvas).
//   anchor box   = parent.min + anchorMin * parent.size  ..  parent.min + anchorMax * parent.size
//   size         = anchor box size + sizeDelta
//   pivot place  = anchor box min + anchor box size * pivot + anchoredPosition   (parent local)
//   rect         = (-pivot * size, size), relative to the pivot
// Screen space: pixels, origin bottom-left, y up (the space Canvas maps to world space 1:1).
class VORN_ENGINE_API RectTransform final : public Component {
public:
    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }

    // Edges relative to the anchor box: lower-left and upper-right corner offsets.
    // Setting one keeps the other edge where it is.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The Transform's local scale.
    Vector3 localScale() const;
    void SetLocalScale(Vector3 s);

    // The rectangle in local space (origin at the pivot).
    Rect rect() const;
    // The parent rectangle this one is laid out in (parent local space).
    Rect parentRect() const;
    // The pivot's place in the parent's local space.
    Vector2 localPivotPosition() const;

    // Writes the computed positions into the Transforms of this object and its ancestors.
    void SyncTransforms() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> worldCorners() const;
    // A screen point in this rectangle's local space (origin at the pivot). False when the
    // rectangle is edge-on to the screen, or a value is not finite.
    bool ScreenPointToLocal(Vector2 screen, Vector2& local) const;
    bool ContainsScreenPoint(Vector2 screen) const;

    // The object's RectTransform, added when it has none.
    static RectTransform* Require(GameObject* object);
    // A new object with a RectTransform, under parent (null: at the root of the active scene).
    static RectTransform* CreateObject(std::string name, Transform* parent = nullptr);

    VORN_COPIED_FIELDS(RectTransform, Component, anchorMin_, anchorMax_, pivot_, anchoredPosition_, sizeDelta_)

private:
    friend class Canvas;
    RectTransform* ParentRect() const;
    void SyncSelf() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
};

}  // namespace Engine::UI

/*
 * Computes a rectangle's size and pivot place from its anchors and its parent's rectangle, and
 * writes the result into Transforms. Sizes are not cached: rect() climbs through the parents until
 * it meets a root canvas or a parent without a RectTransform. The world and screen queries call
 * SyncTransforms first, because they go through Transforms that may still hold positions from
 * before a layout change.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

bool IsRootCanvas(const RectTransform& rt) {
    const Canvas* c = rt.GetComponent<Canvas>();
    return c && c->isRootCanvas();
}
}  // namespace

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Mul(sizeDelta_, pivot_); }

void RectTransform::SetOffsetMin(Vector2 v) {
    // With pivot 0.5, size 100 and position 0, the low edge is -50. Setting it to -30 gives offset
    // 20, size 80 and position 10, so the high edge stays at 50.
    Vector2 offset = v - offsetMin();
    sizeDelta_ = sizeDelta_ - offset;
    anchoredPosition_ = anchoredPosition_ + Mul(offset, Vector2{1 - pivot_.x, 1 - pivot_.y});
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Mul(sizeDelta_, Vector2{1 - pivot_.x, 1 - pivot_.y});
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    sizeDelta_ = sizeDelta_ + offset;
    // The pivot takes its share of the growth: at pivot 0 only the size changes, at pivot 1 the
    // position moves by the full offset.
    anchoredPosition_ = anchoredPosition_ + Mul(offset, pivot_);
}

Vector3 RectTransform::localScale() const { return transform()->localScale(); }
void RectTransform::SetLocalScale(Vector3 s) { transform()->SetLocalScale(s); }

RectTransform* RectTransform::ParentRect() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
    const RectTransform* p = ParentRect();
    return p ? p->rect() : Rect{};
}

Rect RectTransform::rect() const {
    Vector2 size;
    if (IsRootCanvas(*this)) {
        size = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    } else {
        Vector2 parentSize = parentRect().size();
        // Anchors 0.25 and 0.75 in a parent 800 wide with sizeDelta 20 give 420. Equal anchors
        // leave sizeDelta alone as the size.
        size = Mul(anchorMax_ - anchorMin_, parentSize) + sizeDelta_;
    }
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::localPivotPosition() const {
    Rect pr = parentRect();
    // Parent coordinates start at its pivot, not its corner: a parent 800 wide with pivot 0.5 has
    // its left edge at -400.
    Vector2 lo = pr.min() + Mul(anchorMin_, pr.size());
    Vector2 hi = pr.min() + Mul(anchorMax_, pr.size());
    return lo + Mul(hi - lo, pivot_) + anchoredPosition_;
}

void RectTransform::SyncSelf() const {
    Transform* t = transform();
    if (IsRootCanvas(*this)) {
        Rect r = rect();
        // Puts the lower-left corner on the world origin at unit scale: a 1920x1080 screen with
        // pivot 0.5 places the pivot at (960, 540).
        t->SetPosition({-r.x, -r.y, 0});
        t->SetRotation(Quaternion::identity());
        return;
    }
    Vector2 p = localPivotPosition();
    t->SetLocalPosition({p.x, p.y, t->localPosition().z});
}

void RectTransform::SyncTransforms() const {
    std::vector<const RectTransform*> chain;
    for (Transform* t = transform(); t; t = t->parent())
        if (const RectTransform* rt = t->gameObject()->GetComponent<RectTransform>()) chain.push_back(rt);
    // The chain was gathered from child to root, so it is walked backwards. Ancestors must be
    // placed first, since a root canvas is set in world space and moving a parent afterwards would
    // shift it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->SyncSelf();
}

std::array<Vector3, 4> RectTransform::worldCorners() const {
    SyncTransforms();
    Rect r = rect();
    Transform* t = transform();
    return {t->TransformPoint({r.xMin(), r.yMin(), 0}), t->TransformPoint({r.xMin(), r.yMax(), 0}),
            t->TransformPoint({r.xMax(), r.yMax(), 0}), t->TransformPoint({r.xMax(), r.yMin(), 0})};
}

bool RectTransform::ScreenPointToLocal(Vector2 screen, Vector2& local) const {
    SyncTransforms();
    Transform* t = transform();
    Vector3 o = t->TransformPoint({0, 0, 0});
    Vector3 ex = t->TransformPoint({1, 0, 0}) - o;
    Vector3 ey = t->TransformPoint({0, 1, 0}) - o;
    // The rectangle's plane seen straight along the screen's z axis: solve o + a*ex + b*ey = screen.
    float det = ex.x * ey.y - ey.x * ex.y;
    // The determinant is also zero when a scale of 0 flattens an axis. On failure local is left
    // untouched.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    float dx = screen.x - o.x, dy = screen.y - o.y;
    // At scale 2 without rotation det is 4, so a point 10 pixels right of the pivot gives a = 10 *
    // 2 / 4 = 5.
    float a = (dx * ey.y - ey.x * dy) / det;
    float b = (ex.x * dy - dx * ex.y) / det;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    local = {a, b};
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    Vector2 local;
    return ScreenPointToLocal(screen, local) && rect().Contains(local);
}

RectTransform* RectTransform::Require(GameObject* object) {
    if (!object) return nullptr;
    if (auto* rt = object->GetComponent<RectTransform>()) return rt;
    return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::CreateObject(std::string name, Transform* parent) {
    return Require(GameObject::Create(std::move(name), parent));
}

VORN_REGISTER_COMPONENT(RectTransform, "RectTransform")

}  // namespace Engine::UI

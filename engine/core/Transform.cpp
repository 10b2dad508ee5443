/*
 * Keeps the parent and child links of objects and converts between local and world space. Just the
 * local position, rotation and scale are stored; world values are worked out on each call by
 * walking up the parents, so moving a parent needs no update of its descendants. SetParent is
 * where the links change, and it keeps them free of cycles, on which the upward walks rely to end.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {
namespace {
// Lets a scale of 0 on an axis give the caller's fallback, not an infinity or NaN.
float SafeDiv(float value, float by, float fallback) { return by != 0 ? value / by : fallback; }
}  // namespace

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself, which lets SetParent refuse both itself and its
// descendants with one test.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("Transform::GetChild: index " + std::to_string(index) + " of " +
                                std::to_string(childCount()));
    return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        // Roots have no parent list to search, so their index is their place among the scene's
        // roots in creation order.
        auto roots = gameObject()->scene()->GetRootGameObjects();
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == gameObject()) return static_cast<int>(i);
        return 0;
    }
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    c.push_back(this);
}

// Descends one level for each part of the path, taking the first direct child of that name. It
// does not go back: for "a/b" with two children named "a", only the first is searched for "b".
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (true) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        if (slash == std::string_view::npos) return const_cast<Transform*>(next);
        at = next;
        path.remove_prefix(slash + 1);
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: '" + gameObject()->name() + "' cannot become a child of itself or its descendant");
        return;
    }
    // World values depend on the parent chain, so they are read before the links change.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::find(c.begin(), c.end(), this));
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        Scene* target = parent->gameObject()->scene();
        // A scene owns its objects, so joining a parent in another scene moves the object there.
        if (target && target != gameObject()->scene()) World::Get().MoveToScene(gameObject(), *target);
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A world scale of 2 under a parent scaled by 4 gives a local scale of 0.5. On an axis
        // where the parent's scale is 0, no local value could restore it, so the old one stays.
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        localScale_ = {SafeDiv(worldScale.x, ps.x, localScale_.x), SafeDiv(worldScale.y, ps.y, localScale_.y),
                       SafeDiv(worldScale.z, ps.z, localScale_.z)};
    }
    World::RefreshHierarchy(gameObject());
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    // Undoes the parent's rotation first, so that rotation() multiplies back to the requested one.
    // Normalizing keeps rounding errors from building up over repeated sets.
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * world.Normalized()).Normalized() : world.Normalized();
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Scales, then rotates, then moves. Without rotation, at position (10, 0, 0) and scale 2, the
// local point (1, 0, 0) becomes (12, 0, 0).
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = rotation() * Vector3::Scale(lossyScale(), local) + Vector3::zero();
    return p + position();
}

// Takes the steps of TransformPoint in reverse: 12 - 10 = 2, then 2 / 2 = 1. An axis with scale 0
// gives 0, since all local values on it share one world point.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 d = rotation().Inverse() * (world - position());
    Vector3 s = lossyScale();
    return {SafeDiv(d.x, s.x, 0), SafeDiv(d.y, s.y, 0), SafeDiv(d.z, s.z, 0)};
}

}  // namespace Engine

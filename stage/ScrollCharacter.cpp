/*
 * Moves two neighbouring items along arcs from touch input. Update turns touch 0 into a distance,
 * a velocity and the dragging flag; LateUpdate uses these to drag, coast or come to rest. Both
 * paths end in MoveItems, which shifts the current item and one neighbour toward their anchors
 * through Slerp. Crossing the threshold there records targetIndex, while currentIndex stays as
 * InitScroll set it.
 */
#include "stage/ScrollCharacter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/NullReference.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/tasks/Routine.h"
#include "framework/TextForm.h"

using Engine::Transform;

namespace {

// Spherical interpolation of two points seen as vectors from the origin: the direction turns by t
// of the angle between them, the length goes linearly from |a| to |b|.
Engine::Vector3 Slerp(Engine::Vector3 a, Engine::Vector3 b, float t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    float la = a.magnitude(), lb = b.magnitude();
    // A vector of almost no length has no direction to turn, so this case blends linearly. The
    // negated tests also catch NaN lengths.
    if (!(la > 1e-6f) || !(lb > 1e-6f)) return a + (b - a) * t;
    Engine::Vector3 ua = a * (1.0f / la), ub = b * (1.0f / lb);
    // Rounding can push the dot product slightly past 1, where acos would return NaN.
    float cosAngle = std::clamp(Engine::Vector3::Dot(ua, ub), -1.0f, 1.0f);
    float angle = std::acos(cosAngle);
    float length = la + (lb - la) * t;
    if (angle < 1e-5f) {
        // (Nearly) the same direction: no turn to interpolate.
        Engine::Vector3 d = ua + (ub - ua) * t;
        float m = d.magnitude();
        return m > 0 ? d * (length / m) : ub * length;
    }
    // The axis to turn about; for opposite directions any axis across ua will do.
    Engine::Vector3 axis = Engine::Vector3::Cross(ua, ub);
    float axisLength = axis.magnitude();
    if (!(axisLength > 1e-6f)) {
        // The helper must not be parallel to ua or the cross product vanishes, hence y when ua
        // lies near the x axis.
        axis = Engine::Vector3::Cross(ua, std::fabs(ua.x) < 0.9f ? Engine::Vector3{1, 0, 0} : Engine::Vector3{0, 1, 0});
        axisLength = axis.magnitude();
    }
    axis = axis * (1.0f / axisLength);
    // Rodrigues' rotation of ua about the axis (perpendicular to ua) by t * angle.
    float turn = angle * t;
    // With the axis perpendicular to ua, the formula's third term is zero. From (2,0,0) to (0,4,0)
    // at t = 0.5, the turn is 45 degrees and the length 3, giving about (2.12, 2.12, 0).
    Engine::Vector3 dir = ua * std::cos(turn) + Engine::Vector3::Cross(axis, ua) * std::sin(turn);
    return dir * length;
}

}  // namespace

ScrollCharacter::ScrollCharacter() : moveSensitivity(static_cast<float>(Engine::Screen::width()) * 0.25f) {}

void ScrollCharacter::InitScroll(const std::vector<Engine::GameObject*>& goList, int index) {
    // Built aside first, so a null object throws with the old list and index still intact.
    std::vector<Engine::Handle<Transform>> list;
    list.reserve(goList.size());
    for (Engine::GameObject* go : goList) {
        if (!go) throw Engine::NullReference("ScrollCharacter::InitScroll: null object in the list");
        list.emplace_back(go->transform());
    }
    objList = std::move(list);
    currentIndex = index;
}

void ScrollCharacter::SrollToCell(int index, float speed) {
    // A negative totalCount switches the range check off.
    if (totalCount >= 0 && (index < 0 || index > totalCount - 1)) {
        Engine::Log::Warning("invalid index " + std::to_string(index));
        return;
    }
    if (!(speed > 0)) {
        Engine::Log::Warning("invalid speed " + VornSys::Base::FloatText(speed));
        return;
    }
    StopAllRoutines();
    StartRoutine(ScrollRoutine());
}

void ScrollCharacter::ScrollToCell(int) {}

void ScrollCharacter::StopMovement() { m_Velocity = 0; }

Engine::Routine ScrollCharacter::ScrollRoutine() {
    // Nothing clears the flag yet: the routine waits until it is stopped.
    bool needMoving = true;
    for (;;) {
        if (!needMoving) {
            StopMovement();
            co_return;
        }
        co_yield nullptr;
    }
}

void ScrollCharacter::Update() {
    if (Engine::Input::touchCount() == 0) return;
    const Engine::Touch& touch = Engine::Input::GetTouch(0);
    switch (touch.phase) {
    case Engine::TouchPhase::Began:
    // A finger held still also clears the velocity, so releasing after a pause does not coast.
    // Zeroing the distance keeps LateUpdate from repeating the last movement.
    case Engine::TouchPhase::Stationary:
        m_Velocity = 0;
        m_Dragging = true;
        moveDistance = 0;
        moveComplete = false;
        break;
    case Engine::TouchPhase::Moved:
        moveDistance = touch.deltaPosition.x;
        // Without a positive time since the last change there is no speed to take.
        if (touch.deltaTime > 0 && std::isfinite(touch.deltaPosition.x))
            m_Velocity = touch.deltaPosition.x / touch.deltaTime;
        moveComplete = false;
        break;
    case Engine::TouchPhase::Ended:
    case Engine::TouchPhase::Canceled:
        // The last velocity is kept; LateUpdate coasts on it once dragging is off.
        m_Dragging = false;
        break;
    }
}

void ScrollCharacter::LateUpdate() {
    if (moveComplete) return;
    if (m_Dragging) {
        MoveItems(moveDistance);
    } else if (m_Velocity == 0) {
        moveComplete = true;
    } else {
        float dt = static_cast<float>(Engine::Time::UnscaledDeltaTime());
        moveDistance = dt * m_Velocity;
        MoveItems(moveDistance);
        // The rate is the share of speed left after one second, whatever the frame rate: at 0.135,
        // 1000 pixels per second drops to about 135. Below 0.1 it is cut to zero, since decay
        // alone would hardly ever get there.
        m_Velocity *= std::pow(m_DecelerationRate, dt);
        if (!(std::fabs(m_Velocity) >= 0.1f)) m_Velocity = 0;
    }
}

void ScrollCharacter::MoveItems(float distance) {
    if (distance == 0 || std::isnan(distance)) return;
    // On a 1080-pixel-wide screen the sensitivity is 270, so 27 pixels give f = 0.1. That is a
    // tenth of the way still remaining, so two such calls leave 0.81 of it, not 0.8.
    float f = std::fabs(distance) / moveSensitivity;
    if (distance > 0) {
        if (currentIndex < 1) return;
        MoveToward(Item(currentIndex), rightPos, f);
        MoveToward(Item(currentIndex - 1), centerPos, f);
        if (f > 0.25f) targetIndex = currentIndex - 1;
    } else {
        if (currentIndex >= totalCount - 1) return;
        MoveToward(Item(currentIndex), leftPos, f);
        MoveToward(Item(currentIndex + 1), centerPos, f);
        if (f > 0.25f) targetIndex = currentIndex + 1;
    }
}

Transform& ScrollCharacter::Item(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= objList.size())
        throw std::out_of_range("ScrollCharacter: item " + std::to_string(index) + " of " +
                                std::to_string(objList.size()));
    return *objList[static_cast<std::size_t>(index)];
}

void ScrollCharacter::MoveToward(Transform& item, const Engine::Handle<Transform>& anchor, float fraction) {
    Engine::Vector3 target = anchor->position();
    // Clamping makes a large distance land exactly on the anchor instead of passing it.
    item.SetPosition(Slerp(item.position(), target, std::clamp(fraction, 0.0f, 1.0f)));
}

VORN_REGISTER_COMPONENT(ScrollCharacter, "ScrollCharacter")

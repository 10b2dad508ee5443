#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace Engine {
class Routine;
}

// A touch-swipe carousel of items in the 3D scene: the item at currentIndex sits at centerPos, its
// neighbours wait at leftPos and rightPos. Touch 0's horizontal movement carries the centre item
// toward one side anchor and the neighbour from the other side toward the centre (a quarter of the
// screen width is a full step); after the finger lifts, or the system cancels the touch, the motion
// coasts with decaying speed.
// Touches are read in Update, the items move in LateUpdate. Main thread.
//
// A carousel at rest takes motion again when a new touch begins or moves. totalCount must match
// objList; an index outside the list throws std::out_of_range.
class VORN_SYS_API ScrollCharacter : public Engine::Behaviour {
public:
    ScrollCharacter();

    int totalCount = 0;
    std::vector<Engine::Handle<Engine::Transform>> objList;
    Engine::Handle<Engine::Transform> leftPos;
    Engine::Handle<Engine::Transform> rightPos;
    Engine::Handle<Engine::Transform> centerPos;

    float velocity() const { return m_Velocity; }
    void SetVelocity(float v) { m_Velocity = v; }
    float decelerationRate() const { return m_DecelerationRate; }
    void SetDecelerationRate(float v) { m_DecelerationRate = v; }
    float elasticity() const { return m_Elasticity; }
    void SetElasticity(float v) { m_Elasticity = v; }
    float scrollSensitivity() const { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float v) { m_ScrollSensitivity = v; }

    // The items are the given objects' transforms, in order; totalCount is the caller's to set.
    void InitScroll(const std::vector<Engine::GameObject*>& goList, int currentIndex);
    void SrollToCell(int index, float speed);
    void ScrollToCell(int index);
    virtual void StopMovement();

    // Read-only views for callers and tests.
    int CurrentIndex() const { return currentIndex; }
    int TargetIndex() const { return targetIndex; }
    bool Dragging() const { return m_Dragging; }
    bool MoveComplete() const { return moveComplete; }
    float MoveDistance() const { return moveDistance; }
    float MoveSensitivity() const { return moveSensitivity; }

    VORN_COPIED_FIELDS(ScrollCharacter, Engine::Behaviour, totalCount, objList, leftPos, rightPos, centerPos,
                      currentIndex, m_DecelerationRate, m_Elasticity, m_ScrollSensitivity)

protected:
    void Update() override;
    void LateUpdate() override;

private:
    void MoveItems(float distance);
    Engine::Transform& Item(int index) const;
    static void MoveToward(Engine::Transform& item, const Engine::Handle<Engine::Transform>& anchor, float fraction);
    Engine::Routine ScrollRoutine();

    int currentIndex = 0;
    // Motion state from here on (except the three tuning values), not copied.
    int targetIndex = 0;
    float m_Velocity = 0;
    float m_DecelerationRate = 0.135f;
    float m_Elasticity = 0.1f;
    float m_ScrollSensitivity = 1;
    bool m_Dragging = false;
    float moveDistance = 0;
    bool moveComplete = false;
    float moveSensitivity = 0;
};

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StageFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/tasks/Routine.h"
#include "stage/ScrollCharacter.h"
#include "support/LogCapture.h"

using namespace Engine;

namespace {

// All ten units from the origin.
constexpr Vector3 kLeft{-6, 0, 8}, kCentre{0, 0, 10}, kRight{6, 0, 8};

class Carousel : public VornTest::StageTest {
protected:
    // Three items; the one at `current` sits at the centre, the others at the side anchors.
    void Build(int current, int count = 3) {
        auto anchor = [](const char* name, Vector3 p) {
            auto* t = GameObject::Create(name)->transform();
            t->SetPosition(p);
            return t;
        };
        std::vector<GameObject*> items;
        for (int i = 0; i < 3; ++i) {
            auto* go = GameObject::Create("item" + std::to_string(i));
            go->transform()->SetPosition(i < current ? kLeft : i == current ? kCentre : kRight);
            items.push_back(go);
        }
        scroll = GameObject::Create("carousel")->AddComponent<ScrollCharacter>();
        scroll->leftPos = anchor("left", kLeft);
        scroll->centerPos = anchor("centre", kCentre);
        scroll->rightPos = anchor("right", kRight);
        scroll->totalCount = count;
        scroll->InitScroll(items, current);
    }
    Vector3 Item(int i) { return scroll->objList.at(static_cast<std::size_t>(i))->position(); }
    // Touch 0 for the next frame.
    void Touch0(TouchPhase phase, float dx = 0, float dt = 0) {
        Input::SetTouches({Touch{0, {500, 500}, phase, {dx, 0}, dt}});
    }
    // A drag of dx pixels in one frame.
    void Swipe(float dx) {
        Touch0(TouchPhase::Began);
        Frame();
        Touch0(TouchPhase::Moved, dx, 1.0f / 64);
        Frame();
    }
    ScrollCharacter* scroll = nullptr;
};

TEST_F(Carousel, SwipesPastTheEndsMoveNothing) {
    struct Case {
        int current;
        float dx;
    } cases[] = {{0, 200}, {2, -200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Restart();
        Build(c.current);
        std::vector<Vector3> before{Item(0), Item(1), Item(2)};
        Swipe(c.dx);
        EXPECT_TRUE(scroll->Dragging());
        EXPECT_EQ((std::vector<Vector3>{Item(0), Item(1), Item(2)}), before);
        EXPECT_EQ(scroll->TargetIndex(), 0);
    }
}

TEST_F(Carousel, FullStepPutsItemsOnTheirAnchors) {
    EXPECT_FLOAT_EQ(ScrollCharacter().MoveSensitivity(), 250.0f);
    Build(1);
    Swipe(400);  // rightward, more than a full step
    EXPECT_EQ(Item(1), kRight);
    EXPECT_EQ(Item(0), kCentre);
    EXPECT_EQ(Item(2), kRight);
    EXPECT_EQ(scroll->TargetIndex(), 0);
    EXPECT_EQ(scroll->CurrentIndex(), 1);
}

TEST_F(Carousel, NeighbourRecordedOnlyPastAQuarter) {
    struct Case {
        float dx;
        int target;
    } cases[] = {{-62.5f, 0}, {-63.0f, 2}};  // a quarter of 250 px is not enough
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Restart();
        Build(1);
        Swipe(c.dx);
        EXPECT_EQ(scroll->TargetIndex(), c.target);
        // Part of the way along the arc: between the anchors, at the same distance from the origin.
        EXPECT_LT(Item(1).x, 0.0f);
        EXPECT_GT(Item(1).x, kLeft.x);
        EXPECT_NEAR(Item(1).z * Item(1).z + Item(1).x * Item(1).x, Vector3::Dot(kCentre, kCentre), 1e-3);
    }
}

TEST_F(Carousel, RepeatedStepsApproachTheAnchor) {
    Build(1);
    Touch0(TouchPhase::Began);
    Frame();
    float lastGap = Vector3::Distance(Item(1), kLeft);
    for (int i = 0; i < 5; ++i) {
        Touch0(TouchPhase::Moved, -50, 1.0f / 64);
        Frame();
        float gap = Vector3::Distance(Item(1), kLeft);
        EXPECT_LT(gap, lastGap);
        EXPECT_NEAR(gap / lastGap, 0.8f, 0.01f);  // each step covers a fifth of what is left
        lastGap = gap;
    }
}

TEST_F(Carousel, CoastingDecaysToRest) {
    Build(1);
    scroll->SetVelocity(1000);
    Frames(64);
    EXPECT_NEAR(scroll->velocity(), 135.0f, 0.01f);
    Frames(64);
    EXPECT_NEAR(scroll->velocity(), 18.225f, 0.01f);
    Frames(294 - 128);
    EXPECT_GT(scroll->velocity(), 0.1f);
    Frame();  // 4.61 s: below 0.1
    EXPECT_EQ(scroll->velocity(), 0.0f);
    EXPECT_FALSE(scroll->MoveComplete());
    Frame();
    EXPECT_TRUE(scroll->MoveComplete());
    // The coast (about 500 px in all) carried the pair most of the way rightward.
    EXPECT_LT(Vector3::Distance(Item(0), kCentre), 0.2f * Vector3::Distance(kLeft, kCentre));
    EXPECT_LT(Vector3::Distance(Item(1), kRight), 0.2f * Vector3::Distance(kCentre, kRight));
}

TEST_F(Carousel, TouchPhasesAndRelease) {
    Build(1);
    Touch0(TouchPhase::Began);
    Frame();
    EXPECT_TRUE(scroll->Dragging());
    Touch0(TouchPhase::Canceled);  // the system took the touch: the drag ends as on release
    Frame();
    EXPECT_FALSE(scroll->Dragging());
    Touch0(TouchPhase::Began);
    Frame();
    EXPECT_TRUE(scroll->Dragging());
    Touch0(TouchPhase::Moved, 10, 0.05f);
    Frame();
    EXPECT_FLOAT_EQ(scroll->velocity(), 200.0f);
    EXPECT_FLOAT_EQ(scroll->MoveDistance(), 10.0f);
    // No time since the last change: no new speed (rather than an infinite one).
    Touch0(TouchPhase::Moved, 10, 0);
    Frame();
    EXPECT_FLOAT_EQ(scroll->velocity(), 200.0f);
    Touch0(TouchPhase::Stationary);
    Frame();
    EXPECT_EQ(scroll->velocity(), 0.0f);
    Touch0(TouchPhase::Ended);
    Frame();
    EXPECT_FALSE(scroll->Dragging());
    Frame();
    EXPECT_TRUE(scroll->MoveComplete());
}

TEST_F(Carousel, RestingCarouselTakesANewTouch) {
    Build(1);
    Frame();
    EXPECT_TRUE(scroll->MoveComplete());
    Vector3 before = Item(1);
    Swipe(-100);
    EXPECT_FALSE(scroll->MoveComplete());
    EXPECT_NE(Item(1), before);
}

TEST_F(Carousel, SrollToCellChecksItsArguments) {
    VornTest::LogCapture logs;
    Build(1, 5);
    scroll->SrollToCell(-1, 1);
    scroll->SrollToCell(5, 1);
    scroll->SrollToCell(2, 0);
    scroll->SrollToCell(2, -1.5f);
    EXPECT_EQ(logs.Warnings(), (std::vector<std::string>{"invalid index -1", "invalid index 5", "invalid speed 0",
                                                         "invalid speed -1.5"}));
    EXPECT_EQ(Routine::RunningCount(), 0u);

    scroll->SetVelocity(30);
    scroll->SrollToCell(2, 1);
    scroll->SrollToCell(3, 1);  // restarts: still one routine
    EXPECT_EQ(Routine::RunningCount(), 1u);
    Frames(3);
    EXPECT_EQ(Routine::RunningCount(), 1u);  // it only waits
    scroll->totalCount = -1;                 // no index check then
    scroll->SrollToCell(99, 1);
    EXPECT_EQ(logs.Warnings().size(), 4u);
    Destroy(scroll->gameObject());
    Frame();
    EXPECT_EQ(Routine::RunningCount(), 0u);
}

TEST_F(Carousel, CountBeyondTheListThrowsInsteadOfReadingPastIt) {
    VornTest::LogCapture logs;
    Build(2, 4);
    Swipe(-100);
    ASSERT_FALSE(logs.Errors().empty());
    EXPECT_NE(logs.Errors().back().find("item 3 of 3"), std::string::npos) << logs.Errors().back();
}

}  // namespace

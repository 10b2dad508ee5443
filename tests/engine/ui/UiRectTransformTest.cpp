/*
 * Checks how anchors, pivot, position and size turn into rectangles and screen corners, and how
 * screen points map back to local ones. The fixture uses a 1080 by 1920 screen, and its root
 * canvas is the ancestor of each tested rectangle. Expected numbers are worked out against that
 * size, so changing the resolution in SetUp invalidates them.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;
using namespace Engine::UI;

namespace {
class UiRectTransform : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetResolution(1080, 1920);
        canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
    }
    RectTransform* Child(RectTransform* parent, Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 pos, Vector2 size) {
        auto* rt = RectTransform::CreateObject("c", parent->transform());
        rt->SetAnchorMin(aMin);
        rt->SetAnchorMax(aMax);
        rt->SetPivot(pivot);
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        return rt;
    }
    Canvas* canvas = nullptr;
};

// Corner 0 is the lower left, 1 the upper left and 2 the upper right. Checking the upper left as
// well catches a wrong corner order, which the two opposite corners alone could miss.
void ExpectCorners(const RectTransform* rt, Vector2 lo, Vector2 hi) {
    auto c = rt->worldCorners();
    EXPECT_FLOAT_EQ(c[0].x, lo.x);
    EXPECT_FLOAT_EQ(c[0].y, lo.y);
    EXPECT_FLOAT_EQ(c[2].x, hi.x);
    EXPECT_FLOAT_EQ(c[2].y, hi.y);
    EXPECT_FLOAT_EQ(c[1].x, lo.x);  // top-left
    EXPECT_FLOAT_EQ(c[1].y, hi.y);
}
}  // namespace

TEST_F(UiRectTransform, RootCanvasCoversTheScreen) {
    RectTransform* root = canvas->rectTransform();
    // The rectangle is local and measured from the pivot, so a centred canvas starts at minus half
    // its size: -1080 / 2 = -540.
    EXPECT_EQ(root->rect(), (Rect{-540, -960, 1080, 1920}));
    ExpectCorners(root, {0, 0}, {1080, 1920});
    // The corners are read straight after the change, with no Frame between, so the layout must
    // follow the screen at once.
    Screen::SetResolution(1920, 1080);
    ExpectCorners(root, {0, 0}, {1920, 1080});
}

TEST_F(UiRectTransform, AnchorsPivotAndStretchTable) {
    // Size is the anchor span times the parent size plus the size delta, and the pivot point is
    // then placed by the anchored position. In the top-right row the right edge is 1080 - 10 =
    // 1070 and the left 1070 - 200 = 870. In the last row the width is half of 1080, running from
    // 270 to 810.
    struct Case {
        Vector2 aMin, aMax, pivot, pos, size;
        Vector2 lo, hi;  // expected screen corners
    } cases[] = {
        // centre anchor, centre pivot
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {490, 935}, {590, 985}},
        // bottom-left anchor, pivot at the lower-left corner, moved
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {110, 70}},
        // top-right anchor, pivot at the upper-right corner
        {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {870, 1810}, {1070, 1910}},
        // full stretch, inset 10 on each side
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10}, {1070, 1910}},
        // horizontal stretch along the bottom, 100 high
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100}, {0, 0}, {1080, 100}},
        // stretch with an off-centre pivot: the pivot moves the box only through anchoredPosition
        {{0.25f, 0.25f}, {0.75f, 0.75f}, {0, 1}, {0, 0}, {0, 0}, {270, 480}, {810, 1440}},
    };
    for (const Case& c : cases) {
        auto* rt = Child(canvas->rectTransform(), c.aMin, c.aMax, c.pivot, c.pos, c.size);
        ExpectCorners(rt, c.lo, c.hi);
        Rect r = rt->rect();
        EXPECT_FLOAT_EQ(r.width, c.hi.x - c.lo.x);
        // Local x starts at minus the pivot's share of the width: -200 for the top-right row, 0
        // where the pivot is at the left edge.
        EXPECT_FLOAT_EQ(r.x, -c.pivot.x * r.width);
    }
}

TEST_F(UiRectTransform, OffsetsMoveOneEdgeAndChildrenFollowParentSize) {
    auto* bg = Child(canvas->rectTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Widen beyond the parent's left and right edges, as an aspect-fill layout does.
    bg->SetOffsetMin({-420, 0});
    bg->SetOffsetMax({420, 0});
    EXPECT_EQ(bg->offsetMin(), (Vector2{-420, 0}));
    EXPECT_EQ(bg->offsetMax(), (Vector2{420, 0}));
    // The size delta is the difference of the offsets, 420 - (-420) = 840, which added to the
    // parent's 1080 gives a width of 1920.
    EXPECT_EQ(bg->sizeDelta(), (Vector2{840, 0}));
    EXPECT_EQ(bg->rect().size(), (Vector2{1920, 1920}));
    ExpectCorners(bg, {-420, 0}, {1500, 1920});

    // A child anchored to its parent's upper-right corner follows a parent size change.
    auto* corner = Child(bg, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
    ExpectCorners(corner, {1490, 1910}, {1500, 1920});
    // The right edge moves from 1500 back to 1080 while the left stays at -420. The corner child
    // was not touched, yet it must move by the same 420.
    bg->SetOffsetMax({0, 0});
    ExpectCorners(corner, {1070, 1910}, {1080, 1920});
}

TEST_F(UiRectTransform, ScaleRotationAndScreenPointToLocal) {
    auto* panel = Child(canvas->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    panel->SetLocalScale({2, 2, 1});
    // Scaling works about the pivot at (540, 960): 200 by 100 doubles to 400 by 200, so x runs
    // from 340 to 740.
    ExpectCorners(panel, {340, 860}, {740, 1060});
    Vector2 local;
    // The point is 200 pixels right of the pivot, and dividing by the scale of 2 gives local x =
    // 100.
    ASSERT_TRUE(panel->ScreenPointToLocal({740, 960}, local));
    EXPECT_FLOAT_EQ(local.x, 100);
    EXPECT_FLOAT_EQ(local.y, 0);
    EXPECT_TRUE(panel->ContainsScreenPoint({345, 865}));
    EXPECT_FALSE(panel->ContainsScreenPoint({335, 865}));

    // Turned a quarter turn: the panel's +x points up the screen.
    panel->SetLocalScale({1, 1, 1});
    panel->transform()->SetLocalEulerAngles({0, 0, 90});
    // The point is 50 pixels above the pivot, which is local x = 50 after the turn. The rotation
    // brings rounding, hence the tolerance.
    ASSERT_TRUE(panel->ScreenPointToLocal({540, 1010}, local));
    EXPECT_NEAR(local.x, 50, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
    // Edge-on: no answer.
    panel->transform()->SetLocalEulerAngles({0, 90, 0});
    // The panel's plane is now parallel to the viewing direction, so a screen point meets it at no
    // single place.
    EXPECT_FALSE(panel->ScreenPointToLocal({540, 960}, local));
}

TEST_F(UiRectTransform, InstantiateCopiesTheLayout) {
    auto* rt = Child(canvas->rectTransform(), {0, 0}, {1, 0}, {0.5f, 0}, {3, 4}, {-6, 80});
    GameObject* copy = Instantiate(rt->gameObject(), canvas->transform());
    auto* c = copy->GetComponent<RectTransform>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->anchorMax(), (Vector2{1, 0}));
    EXPECT_EQ(c->anchoredPosition(), (Vector2{3, 4}));
    // The rectangle depends on anchors, pivot and size delta together, so equality here covers the
    // values not compared one by one.
    EXPECT_EQ(c->rect(), rt->rect());
}

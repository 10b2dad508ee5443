/*
 * Exercises the static helpers of UnityHelper on small transform trees: child lookup, component
 * replacement, reparenting and opening the scene-loading overlay, plus bounded random numbers. The
 * fixture resets the engine runtime around each test, so trees built through Make do not reach the
 * next one. Runtime::Tick is called where a result shows up only after a frame has passed. The
 * random test needs no tree and runs without the fixture.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "framework/StringIntDic.h"
#include "framework/UnityHelper.h"

using namespace Engine;
using Corvalo::UnityHelper;

namespace {
class Marker : public Behaviour {
public:
    int n = 0;
};
class Helpers : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Reset(); }
    void TearDown() override { Runtime::Reset(); }
    static Transform* Make(const char* name, Transform* parent = nullptr) {
        return GameObject::Create(name, parent)->transform();
    }
};
}  // namespace

TEST(UnityHelperRandom, BothBoundsReachableInEitherOrder) {
    Random::InitState(1);
    struct Case {
        int a, b, lo, hi;
    };
    // The first two cases span 4 values, the last two only 2 at the ends of int, where an
    // exclusive upper bound made by adding 1 to INT_MAX would overflow. 400 draws from a fixed
    // seed are ample: with even odds, one of 4 values stays unseen with a chance of 0.75 to the
    // power 400.
    for (Case c : {Case{5, 2, 2, 5}, Case{2, 5, 2, 5}, Case{INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX},
                   Case{INT_MIN, INT_MIN + 1, INT_MIN, INT_MIN + 1}}) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            int v = UnityHelper::GetRandom(c.a, c.b);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        EXPECT_TRUE(seen.count(c.lo) && seen.count(c.hi));
    }
    EXPECT_EQ(UnityHelper::GetRandom(3, 3), 3);
    EXPECT_EQ(UnityHelper::GetRandom(INT_MAX, INT_MAX), INT_MAX);
    UnityHelper::ClearMemory();
}

TEST_F(Helpers, FindTheChildPrefersShallowThenEarlierSubtree) {
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", root);
    Transform* deepX = Make("x", Make("a1", a));
    // Two levels down while deepX is three, so a breadth-first search would return this one for x.
    Transform* bx = Make("x", b);
    Transform* direct = Make("target", root);
    // Sits below a, which precedes direct in child order, yet direct must win: the children of a
    // node are checked before any subtree is entered.
    Make("target", a);
    EXPECT_EQ(UnityHelper::FindTheChild(root, "target"), direct);
    EXPECT_EQ(UnityHelper::FindTheChild(root, "x"), deepX);  // a's subtree comes before b's
    EXPECT_EQ(UnityHelper::FindTheChild(root->gameObject(), "b/x"), bx);
    EXPECT_EQ(UnityHelper::FindTheChild(root, "none"), nullptr);
    EXPECT_THROW(UnityHelper::FindTheChild(static_cast<Transform*>(nullptr), "x"), NullReference);
}

TEST_F(Helpers, GetAndReplaceChildComponents) {
    Transform* root = Make("root");
    Transform* slot = Make("slot", Make("mid", root));
    slot->gameObject()->AddComponent<Marker>();
    slot->gameObject()->AddComponent<Marker>();
    EXPECT_EQ(UnityHelper::GetTheChildComponent<Marker>(root->gameObject(), "missing"), nullptr);
    EXPECT_EQ(UnityHelper::GetTheChildComponent<Marker>(root->gameObject(), "mid"), nullptr);
    EXPECT_EQ(UnityHelper::AddTheChildComponent<Marker>(root->gameObject(), "missing"), nullptr);
    Marker* fresh = UnityHelper::AddTheChildComponent<Marker>(root->gameObject(), "slot");
    ASSERT_NE(fresh, nullptr);
    // The two old markers stay attached beside the fresh one until the tick, hence 3 here and 1
    // after it.
    EXPECT_EQ(slot->gameObject()->GetComponents<Marker>().size(), 3u);
    Runtime::Tick();
    EXPECT_EQ(slot->gameObject()->GetComponents<Marker>(), std::vector<Marker*>{fresh});
}

TEST_F(Helpers, AddChildToParentResetsLocalPlacement) {
    Transform* parent = Make("p");
    parent->SetPosition({3, 4, 5});
    parent->SetEulerAngles({0, 45, 0});
    Transform* child = Make("c");
    child->SetPosition({1, 1, 1});
    child->SetEulerAngles({30, 60, 90});
    child->SetLocalScale({2, 3, 4});
    UnityHelper::AddChildToParent(parent, child);
    EXPECT_EQ(child->parent(), parent);
    EXPECT_EQ(child->localPosition(), Vector3::zero());
    EXPECT_EQ(child->localScale(), Vector3::one());
    EXPECT_EQ(child->localRotation(), Quaternion::identity());
    // A local position of zero puts the child at the parent's world position; the tolerance
    // absorbs float rounding.
    EXPECT_LT(Vector3::Distance(child->position(), {3, 4, 5}), 1e-5f);
}

TEST_F(Helpers, OpenLoadSceneHelper) {
    UnityHelper::OpenLoadSceneHelper();  // nothing tagged: nothing happens
    Transform* canvas = Make("Canvas");
    UnityHelper::OpenLoadSceneHelper();
    canvas->gameObject()->SetTag("CanvasRoot");
    UnityHelper::OpenLoadSceneHelper();  // no overlay: nothing happens
    // The overlay hangs below Panel, so the lookup has to go deeper than the direct children of
    // the tagged canvas.
    GameObject* overlay = GameObject::Create("LoadSceneHelper", Make("Panel", canvas));
    overlay->SetActive(false);
    UnityHelper::OpenLoadSceneHelper();
    EXPECT_TRUE(overlay->activeInHierarchy());
    canvas->gameObject()->SetActive(false);
    overlay->SetActive(false);
    UnityHelper::OpenLoadSceneHelper();  // the root is no longer active: not found
    // activeSelf is the flag to read here, as activeInHierarchy would be false anyway under an
    // inactive canvas.
    EXPECT_FALSE(overlay->activeSelf());
    Corvalo::StringIntDic d;
    d["a"] = 1;
    EXPECT_EQ(d.at("a"), 1);
}

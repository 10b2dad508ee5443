/*
 * Checks rotation order, world and local conversion through a parent, reparenting and child lookup
 * on Transform. Objects are made with GameObject::Create, and a Transform passed as second
 * argument becomes the parent. Positions are compared within a small tolerance, since they pass
 * through float rotations.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "support/LogCapture.h"

using namespace Engine;

namespace {
class Transforms : public VornTest::EngineTest {};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(Transforms, EulerRoundTripAndOrder) {
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{0, 90, 0}, Vector3{45, 0, 300}, Vector3{350, 180, 5}}) {
        Quaternion q = Quaternion::Euler(e);
        // The check compares rotations, not angles, because different Euler triples can describe
        // the same rotation.
        Quaternion back = Quaternion::Euler(q.eulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 1e-2f) << e.x << " " << e.y << " " << e.z;
    }
    // Z, then X, then Y: yaw 90 turns +Z (forward) into +X.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3{0, 0, 1}, {1, 0, 0});
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3{0, 0, 1}, {0, -1, 0});
    // Pitch turns +Z into -Y, which yaw leaves alone, so both sides are (0, -1, 0). With yaw first
    // the result would be (1, 0, 0).
    ExpectNear(Quaternion::Euler(90, 90, 0) * Vector3{0, 0, 1}, Quaternion::Euler(0, 90, 0) * (Quaternion::Euler(90, 0, 0) * Vector3{0, 0, 1}));
}

TEST_F(Transforms, WorldAndLocalThroughParents) {
    auto* p = GameObject::Create("p")->transform();
    p->SetPosition({10, 0, 0});
    p->SetEulerAngles({0, 90, 0});
    p->SetLocalScale({2, 2, 2});
    auto* c = GameObject::Create("c", p)->transform();
    c->SetLocalPosition({0, 0, 1});
    // Scale, then rotate, then move: (0, 0, 1) becomes (0, 0, 2), yaw 90 makes it (2, 0, 0), and
    // the parent's position gives (12, 0, 0).
    ExpectNear(c->position(), {12, 0, 0});
    ExpectNear(c->eulerAngles(), {0, 90, 0});
    ExpectNear(c->lossyScale(), {2, 2, 2});
    c->SetPosition({10, 4, 0});
    // The world offset from the parent is (0, 4, 0); yaw does not touch Y, and dividing by scale 2
    // leaves 2.
    ExpectNear(c->localPosition(), {0, 2, 0});
    ExpectNear(p->InverseTransformPoint(p->TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(Transforms, SetParentKeepsWorldOrLocal) {
    auto* p = GameObject::Create("p")->transform();
    p->SetPosition({5, 0, 0});
    p->SetEulerAngles({0, 0, 90});
    p->SetLocalScale({2, 1, 1});
    auto* a = GameObject::Create("a")->transform();
    a->SetPosition({1, 1, 1});
    a->SetLocalScale({4, 4, 4});
    a->SetParent(p, true);
    ExpectNear(a->position(), {1, 1, 1});
    ExpectNear(a->rotation().eulerAngles(), {0, 0, 0});
    auto* b = GameObject::Create("b")->transform();
    b->SetLocalPosition({1, 0, 0});
    b->SetParent(p, false);
    ExpectNear(b->localPosition(), {1, 0, 0});
    // Keeping local values moves the child in the world: (1, 0, 0) scales to (2, 0, 0), roll 90
    // turns it to (0, 2, 0), and the parent adds 5 on X.
    ExpectNear(b->position(), {5, 2, 0});
    VornTest::LogCapture log;
    p->SetParent(b);  // cycle refused
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Transforms, ChildrenOrderFindAndPaths) {
    auto* root = GameObject::Create("root")->transform();
    auto* a = GameObject::Create("a", root)->transform();
    auto* b = GameObject::Create("b", root)->transform();
    auto* ab = GameObject::Create("b", a)->transform();
    auto* abx = GameObject::Create("x", ab)->transform();
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->GetChild(1), b);
    EXPECT_THROW(root->GetChild(2), std::out_of_range);
    EXPECT_THROW(root->GetChild(-1), std::out_of_range);
    EXPECT_EQ(root->Find("b"), b);
    EXPECT_EQ(root->Find("a/b/x"), abx);
    // A name without a slash matches direct children only; "x" sits two levels further down.
    EXPECT_EQ(root->Find("x"), nullptr);
    EXPECT_EQ(root->Find("a/zz"), nullptr);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(root->Find("b"), b);  // inactive children count
    a->SetAsLastSibling();
    // Moving a behind b shifts b to index 0, so a ends at 1 and not 2.
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    b->SetParent(nullptr);
    EXPECT_EQ(root->childCount(), 1);
}

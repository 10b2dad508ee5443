/*
 * Tests object pools that hand out inactive copies of a template and take them back. Each pool
 * gets a template, a starting count, a growth count and a parent transform. Spawn activates a free
 * copy, growing the pool when none is left, and UnSpawn deactivates it. The fixture resets the
 * engine runtime around each test, so objects do not carry over.
 */
#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "framework/SimpleObjectPool.h"
#include "framework/SimpleObjectPoolManager.h"

using namespace Engine;
using Corvalo::SimpleObjectPool;
using Corvalo::SimpleObjectPoolManager;

namespace {
class Bullet : public Behaviour {
public:
    int damage = 1;
    // Copies get their field values through this method. Without the damage line they would keep
    // the default 1 instead of the template's 9.
    void CopyFrom(const Component& o) override {
        Behaviour::CopyFrom(o);
        damage = static_cast<const Bullet&>(o).damage;
    }
};
VORN_REGISTER_COMPONENT(Bullet, "PoolTest.Bullet")

class Pools : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        tmpl = GameObject::Create("Bullet");
        tmpl->AddComponent<Bullet>()->damage = 9;
        // A child on the template lets a test see that copies include the hierarchy as well as the
        // components.
        GameObject::Create("muzzle", tmpl->transform());
        home = GameObject::Create("home")->transform();
    }
    void TearDown() override { Runtime::Reset(); }
    int ActiveUnder(Transform* t) {
        int n = 0;
        // Counts direct children by their own active flag, adding 1 for each true.
        for (int i = 0; i < t->childCount(); ++i) n += t->GetChild(i)->gameObject()->activeSelf();
        return n;
    }
    GameObject* tmpl = nullptr;
    Transform* home = nullptr;
};
}  // namespace

TEST_F(Pools, ConstructorMakesInactiveNamedCopies) {
    SimpleObjectPool pool(tmpl, 3, 1, home);
    ASSERT_EQ(home->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        GameObject* c = home->GetChild(i)->gameObject();
        EXPECT_EQ(c->name(), "Bullet");
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->GetComponent<Bullet>()->damage, 9);
        EXPECT_EQ(c->transform()->childCount(), 1);
    }
}

TEST_F(Pools, ExhaustedPoolGrowsByAddCount) {
    SimpleObjectPool pool(tmpl, 2, 3, home);
    GameObject* a = pool.Spawn();
    GameObject* b = pool.Spawn();
    EXPECT_NE(a, b);
    GameObject* c = pool.Spawn();
    // Two copies to start with, plus three added when the third Spawn finds none free, makes five.
    // The one handed out is index 2, the first of the new batch.
    EXPECT_EQ(home->childCount(), 5);
    EXPECT_EQ(c, home->GetChild(2)->gameObject());
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(ActiveUnder(home), 3);
}

TEST_F(Pools, UnSpawnForwardAndBackward) {
    SimpleObjectPool pool(tmpl, 3, 1, home);
    GameObject* a = pool.Spawn();
    GameObject* b = pool.Spawn();
    GameObject* c = pool.Spawn();
    // The handed-out list goes from A, B, C to C, B: the last entry fills the gap, so order is not
    // kept. The next Spawn appends A, giving C, B, A.
    pool.UnSpawn(true);  // A goes, C moves to the front
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(pool.Spawn(), a);
    pool.UnSpawn(false);  // the last handed out: A again
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_TRUE(c->activeSelf());
}

TEST_F(Pools, UnSpawnOfForeignOrInactiveObjectChangesNothing) {
    SimpleObjectPool pool(tmpl, 2, 1, home);
    auto* other = GameObject::Create("other")->transform();
    SimpleObjectPool otherPool(tmpl, 1, 1, other);
    GameObject* foreign = otherPool.Spawn();
    GameObject* a = pool.Spawn();
    // A copy from another pool is ignored even though both pools share the template, so it stays
    // active.
    pool.UnSpawn(foreign);
    EXPECT_TRUE(foreign->activeSelf());
    pool.UnSpawn(home->GetChild(1)->gameObject());  // inactive, never handed out
    pool.UnSpawn(a);
    EXPECT_FALSE(a->activeSelf());
    pool.UnSpawn(a);  // already back
    pool.UnSpawn(true);  // nothing handed out
    // Getting A shows that the calls with nothing to return did not change which copy comes next.
    EXPECT_EQ(pool.Spawn(), a);
}

TEST_F(Pools, SpawnParentsAndLimits) {
    home->SetPosition({5, 0, 0});
    // A growth count of 0 makes the pool fixed in size: once its one copy is out, Spawn returns
    // null and callers must check for that.
    SimpleObjectPool pool(tmpl, 1, 0, home);
    auto* stage = GameObject::Create("stage")->transform();
    GameObject* a = pool.Spawn(stage);
    EXPECT_EQ(a->transform()->parent(), stage);
    EXPECT_EQ(a->transform()->position(), (Vector3{5, 0, 0}));  // world placement kept
    EXPECT_EQ(pool.Spawn(), nullptr);  // exhausted, no growth
    pool.UnSpawn(a);
    EXPECT_EQ(a->transform()->parent(), stage);  // not moved back
    EXPECT_EQ(pool.Spawn(), a);
    EXPECT_EQ(a->transform()->parent(), home);  // absent parent: the pool's own
}

TEST_F(Pools, CopiesDestroyedElsewhereAreNotHandedOut) {
    SimpleObjectPool pool(tmpl, 2, 1, home);
    GameObject* a = pool.Spawn();
    // Destroys both the idle copy and the one handed out, behind the pool's back.
    Destroy(home->GetChild(1)->gameObject());
    Destroy(a);
    // Lets the pending destruction finish before the pool is used again.
    Runtime::Tick();
    // Both entries are dead, so the pool skips them and grows by one. That leaves home with
    // exactly one child.
    GameObject* b = pool.Spawn();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(home->childCount(), 1);
    EXPECT_THROW(SimpleObjectPool(nullptr, 1, 1, home), NullReference);
}

TEST_F(Pools, ManagerNamesPools) {
    auto* m = GameObject::Create("pools")->AddComponent<SimpleObjectPoolManager>();
    EXPECT_EQ(SimpleObjectPoolManager::Instance(), m);
    // An empty name falls back to the template's own name, so the pool is found as "Bullet".
    auto p1 = m->CreateObjectPool(tmpl, "", home, 1, 1);
    EXPECT_TRUE(m->Contains("Bullet"));
    // The name is taken, so the existing pool comes back and the new template and counts are
    // ignored.
    auto p2 = m->CreateObjectPool(GameObject::Create("x"), "Bullet", nullptr, 5, 5);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(home->childCount(), 1);
    // An unknown name gives null from Spawn, and UnSpawn does nothing; neither creates a pool.
    EXPECT_EQ(m->Spawn("nope", nullptr), nullptr);
    m->UnSpawn("nope");
    GameObject* a = m->Spawn("Bullet", nullptr);
    ASSERT_NE(a, nullptr);
    m->UnSpawn("Bullet", a);
    EXPECT_FALSE(a->activeSelf());
    // Replaces the whole table of pools, so names registered before are no longer found.
    m->SetObjectPoolDic({});
    EXPECT_FALSE(m->Contains("Bullet"));
}

/*
 * Checks two families of singleton: component ones that live on game objects, and a plain template
 * whose instance is an ordinary C++ object. For the component tests a fixture resets the runtime
 * and loads scene "One", then each test goes through Instance() and watches which object comes
 * back. Destruction is deferred, so Runtime::Tick() has to run before a destroyed object counts as
 * gone. The plain tests count constructor calls in static counters that are not reset, so each
 * counted type belongs to one test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "framework/GameSingleton.h"
#include "framework/SimpleGameSingleton.h"
#include "framework/SimpleUnitySingleton.h"
#include "framework/Singleton.h"
#include "framework/UnitySingleton.h"

using namespace Engine;
using namespace VornSys::Base;

namespace {

class Service : public UnitySingleton<Service> {
public:
    int awakeAfterBase = 0;

protected:
    // A normal return from the base call does not mean this component became the instance. Work
    // placed after it also runs on an object that is already being destroyed.
    void Awake() override {
        UnitySingleton<Service>::Awake();
        ++awakeAfterBase;  // runs for duplicates too
    }
};
class SceneThing : public GameSingleton<SceneThing> {};
class Finder : public SimpleGameSingleton<Finder> {};
class KeptFinder : public SimpleUnitySingleton<KeptFinder> {};

class ComponentSingletons : public ::testing::Test {
protected:
    // Reset comes first so that objects of an earlier test cannot be found by Instance(). Scenes
    // are registered before LoadScene looks one up by name, and their builders add nothing, so
    // object counts start at zero.
    void SetUp() override {
        Runtime::Reset();
        SceneManager::RegisterScene("One", [](Scene&) {});
        SceneManager::RegisterScene("Two", [](Scene&) {});
        SceneManager::LoadScene("One");
    }
    void TearDown() override { Runtime::Reset(); }
    // Adds 0 or 1 for each visited object. The visitor returns false to keep the walk going, and
    // inactive objects are visited too.
    static int Count(const std::function<bool(GameObject*)>& pred) {
        int n = 0;
        SceneManager::ForEachGameObject([&](GameObject* g) {
            n += pred(g);
            return false;
        });
        return n;
    }
};

}  // namespace

TEST_F(ComponentSingletons, FindOrCreateMakesExactlyOne) {
    Service* s = Service::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Service::Instance(), s);
    EXPECT_EQ(s->gameObject()->name(), "New Game Object");
    EXPECT_TRUE(s->gameObject()->scene()->isPersistent());
    EXPECT_EQ(Count([](GameObject* g) { return g->GetComponent<Service>() != nullptr; }), 1);
    // This form also creates its object on demand, but leaves it in the loaded scene, so a scene
    // change would take it away.
    SceneThing* t = SceneThing::Instance();
    EXPECT_FALSE(t->gameObject()->scene()->isPersistent());
}

TEST_F(ComponentSingletons, FindOnlyFormsStayEmpty) {
    EXPECT_EQ(Finder::Instance(), nullptr);
    auto* inactive = GameObject::Create("f");
    inactive->SetActive(false);
    inactive->AddComponent<Finder>();
    // The search passes over components on inactive objects, so the count of 1 below is the
    // inactive object itself.
    EXPECT_EQ(Finder::Instance(), nullptr);
    EXPECT_EQ(Count([](GameObject*) { return true; }), 1);  // nothing created
    auto* f = GameObject::Create("g")->AddComponent<Finder>();
    EXPECT_EQ(Finder::Instance(), f);
}

TEST_F(ComponentSingletons, DuplicateObjectIsDestroyedAfterBeingMarkedPersistent) {
    auto* first = GameObject::Create("first")->AddComponent<Service>();
    auto* dupObj = GameObject::Create("dup");
    auto* dup = dupObj->AddComponent<Service>();
    // The handle is taken while the object still exists. After the tick the raw pointers dupObj
    // and dup must not be used, whereas the handle can still be tested.
    Handle<GameObject> hd(dupObj);
    EXPECT_EQ(dup->awakeAfterBase, 1);  // derived creation work still ran
    EXPECT_TRUE(dupObj->scene()->isPersistent());
    EXPECT_TRUE(dupObj->IsDestroying());
    EXPECT_EQ(Service::Instance(), first);
    Runtime::Tick();
    EXPECT_FALSE(hd);
    EXPECT_EQ(Service::Instance(), first);  // a destroyed duplicate leaves the instance alone
}

TEST_F(ComponentSingletons, DestroyedInstanceIsSearchedOrCreatedAgain) {
    Handle<Service> s(Service::Instance());
    std::uint64_t oldId = s.id();
    Destroy(s->gameObject());
    Runtime::Tick();
    EXPECT_FALSE(s);
    Service* again = Service::Instance();
    ASSERT_NE(again, nullptr);
    // Ids are compared because a new component may be allocated at the address of the old one,
    // which would make a pointer comparison meaningless.
    EXPECT_NE(Handle<Service>(again).id(), oldId);

    auto* f = GameObject::Create("f")->AddComponent<Finder>();
    EXPECT_EQ(Finder::Instance(), f);
    // Destroys the component and not its object. This form does not create a replacement, so the
    // next lookup gives null.
    Destroy(f);
    Runtime::Tick();
    EXPECT_EQ(Finder::Instance(), nullptr);
}

TEST_F(ComponentSingletons, SceneLoadKeepsPersistentFormsOnly) {
    Service* s = Service::Instance();
    auto* kept = GameObject::Create("k")->AddComponent<KeptFinder>();
    (void)Finder::Instance();
    GameObject::Create("f")->AddComponent<Finder>();
    // Proves the lookup worked before the load, so the null afterwards is due to the scene change.
    ASSERT_NE(Finder::Instance(), nullptr);
    SceneManager::LoadScene("Two");
    EXPECT_EQ(Finder::Instance(), nullptr);
    EXPECT_EQ(Service::Instance(), s);
    EXPECT_EQ(KeptFinder::Instance(), kept);
}

namespace {
struct Expensive {
    static std::atomic<int>& Made() {
        static std::atomic<int> n{0};
        return n;
    }
    Expensive() { ++Made(); }
    int value = 7;
};
struct Flaky {
    static std::atomic<int>& Tries() {
        static std::atomic<int> n{0};
        return n;
    }
    // The first construction raises the count to 1 and throws; the second raises it to 2 and
    // succeeds.
    Flaky() {
        if (++Tries() == 1) throw std::runtime_error("first try fails");
    }
};
class ExpensiveSingleton : public Singleton<Expensive> {};
}  // namespace

TEST(PlainSingleton, ManyThreadsGetOneInstanceCreatedOnce) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and no lock is needed.
    // The joins make those writes visible to the checks.
    std::vector<Expensive*> got(16);
    std::atomic<bool> go{false};
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            got[i] = &Singleton<Expensive>::Instance();
        });
    // The threads spin until this is set, which makes their first Instance() calls overlap instead
    // of running one after another.
    go = true;
    for (auto& t : threads) t.join();
    for (auto* p : got) EXPECT_EQ(p, got[0]);
    EXPECT_EQ(Expensive::Made().load(), 1);
    EXPECT_EQ(got[0]->value, 7);
}

TEST(PlainSingleton, ThrowingConstructorIsRetriedByTheNextCall) {
    EXPECT_THROW(Singleton<Flaky>::Instance(), std::runtime_error);
    Flaky& f = Singleton<Flaky>::Instance();
    EXPECT_EQ(&f, &Singleton<Flaky>::Instance());
    // Three calls but two constructions: one threw, one succeeded, and the last call returned the
    // existing object.
    EXPECT_EQ(Flaky::Tries().load(), 2);
}

/*
 * Checks that a component drops its event subscriptions when it is destroyed, alone or with its
 * object, and when it is told to release them. The listener hands each subscription token to its
 * base class, and the tests broadcast before and after a Tick, since destruction takes effect
 * there.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "framework/AuotReleaseMono.h"
#include "framework/SimpleEvent.h"

using namespace VornSys::Base;

namespace {

class Listener : public AuotReleaseMono {
public:
    void Listen(SimpleEvent<int>& e) {
        // The handler captures this, so the subscription must not outlive the component.
        AutoRelease(e.Subscribe([this](int v) { sum += v; }));
    }
    void ReleaseNow() { RemoveAllListener(); }
    int sum = 0;
};

class AuotReleaseMonoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from an empty runtime, then loads a blank scene and ticks once so that the load
        // is complete before a test creates objects.
        Engine::Runtime::Reset();
        Engine::SceneManager::RegisterScene("One", [](Engine::Scene&) {});
        Engine::SceneManager::LoadScene("One");
        Engine::Runtime::Tick();
    }
    void TearDown() override { Engine::Runtime::Reset(); }
};

}  // namespace

TEST_F(AuotReleaseMonoTest, ReleasesItsTokensWhenDestroyedAloneOrWithItsObject) {
    SimpleEvent<int> e;
    int other = 0;
    e.AddEventHandler([&other](int v) { other += v; });

    auto* go = Engine::GameObject::Create("listener");
    auto* a = go->AddComponent<Listener>();
    a->Listen(e);
    e.BroadCastEvent(2);
    EXPECT_EQ(a->sum, 2);

    Engine::Destroy(a);
    e.BroadCastEvent(3);  // still subscribed until the end of the frame
    Engine::Runtime::Tick();
    e.BroadCastEvent(5);
    // The plain handler receives 2, 3 and 5, so releasing the component's token leaves other
    // subscribers alone.
    EXPECT_EQ(other, 10);

    auto* go2 = Engine::GameObject::Create("listener2");
    int before = other;
    {
        auto* b = go2->AddComponent<Listener>();
        b->Listen(e);
        // Subscribing twice gives the component two tokens, and both must be released.
        b->Listen(e);
    }
    Engine::Destroy(go2);
    Engine::Runtime::Tick();
    e.BroadCastEvent(1);
    EXPECT_EQ(other, before + 1);
}

TEST_F(AuotReleaseMonoTest, ComponentOnAnInactiveObjectStillReleasesWhenDestroyed) {
    SimpleEvent<int> e;
    auto* go = Engine::GameObject::Create("sleeping");
    // Deactivated before the component is added, so the component is never active and release
    // cannot depend on activation.
    go->SetActive(false);
    auto* a = go->AddComponent<Listener>();
    a->Listen(e);
    Engine::Destroy(go);
    Engine::Runtime::Tick();
    int calls = 0;
    e.AddEventHandler([&calls](int) { ++calls; });
    e.BroadCastEvent(1);  // the released handler would touch a destroyed component
    EXPECT_EQ(calls, 1);
}

TEST_F(AuotReleaseMonoTest, RemoveAllListenerTwiceAndEmpty) {
    SimpleEvent<int> e;
    auto* go = Engine::GameObject::Create("l");
    auto* a = go->AddComponent<Listener>();
    a->ReleaseNow();  // nothing collected: nothing happens
    a->Listen(e);
    a->ReleaseNow();
    a->ReleaseNow();
    e.BroadCastEvent(4);
    // A sum of 0 shows that the single broadcast, sent after the release, did not reach the
    // handler.
    EXPECT_EQ(a->sum, 0);
}

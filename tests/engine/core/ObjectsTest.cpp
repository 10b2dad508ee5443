/*
 * Pins the life of objects and components: the order of callbacks in a frame, activation, deferred
 * destruction, copying, scenes, focus and reset. Recorder components write their callbacks into
 * one shared list, which the tests clear after the setup and compare whole, so an extra, missing
 * or misplaced call fails. Frame() drives it all: what is queued during a frame, such as a Destroy
 * or a scene load, has taken effect by the time it returns.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/tasks/Awaiters.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/Task.h"
#include "support/LogCapture.h"

using namespace Engine;
using VornTest::Recorder;

namespace {

// Carries a value through Instantiate. The registration below the class is what makes it copyable
// and lets it be added by name; Plain has none and serves as the counterpart.
class Counter : public Behaviour {
public:
    int value = 0;
    void CopyFrom(const Component& other) override {
        Behaviour::CopyFrom(other);
        // The cast is not checked, so other must really be a Counter.
        value = static_cast<const Counter&>(other).value;
    }
};
VORN_REGISTER_COMPONENT(Counter, "Counter")

class Plain : public Behaviour {};

class Objects : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is static and outlives a test, so calls left by an earlier one would otherwise
        // show up here.
        Recorder::Calls().clear();
    }
};

}  // namespace

TEST_F(Objects, FrameRunsPhasesInOrder) {
    std::vector<std::string>& calls = Recorder::Calls();
    auto* g = GameObject::Create("g");
    g->AddComponent<Recorder>();
    // On an active object both run inside AddComponent; Start waits for the first frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    calls.clear();
    std::vector<std::uint64_t> hooks;
    // The table is gone once the loop ends, so each hook keeps its own copy of the name. The ids
    // are kept to take the hooks out again.
    for (const auto& hook : std::vector<std::pair<FramePhase, std::string>>{
             {FramePhase::HostMessages, "hook.HostMessages"}, {FramePhase::Render, "hook.Render"},
             {FramePhase::EndOfFrame, "hook.EndOfFrame"}, {FramePhase::Destroy, "hook.Destroy"}})
        hooks.push_back(
            Runtime::AddFrameHook(hook.first, [name = hook.second, &calls] { calls.push_back(name); }));
    // The closure needs a name: the coroutine reaches calls through it after each co_await, so it
    // has to live until the task has ended.
    auto body1 = [&]() -> Task<> {
        co_await NextFrame();
        calls.push_back("task.NextFrame");
        co_await EndOfFrame();
        calls.push_back("task.EndOfFrame");
    };
    body1().Forget();
    int frameBefore = Time::FrameCount();
    Frame();
    // Without this the hooks would write into the list in the second frame as well, which is
    // expected to hold only the component's calls.
    for (auto id : hooks) Runtime::RemoveFrameHook(id);
    EXPECT_EQ(calls, (std::vector<std::string>{"hook.HostMessages", "r.Start", "r.Update", "task.NextFrame",
                                               "r.LateUpdate", "hook.Render", "r.OnGUI", "task.EndOfFrame",
                                               "hook.EndOfFrame", "hook.Destroy"}));
    EXPECT_EQ(Time::FrameCount(), frameBefore + 1);
    calls.clear();
    Frame();
    // Start ran in the first frame and must not come again.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnGUI"}));
}

TEST_F(Objects, EnableAndActiveDriveCallbacks) {
    auto& calls = Recorder::Calls();
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c", parent->transform());
    auto* r = child->AddComponent<Recorder>();
    calls.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Frame();
    // Already off through its parent, so this adds no second OnDisable.
    r->SetEnabled(false);
    parent->SetActive(true);  // still disabled: no OnEnable
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable"}));
    r->SetEnabled(true);
    Frame();
    // Start comes only now, because the object was inactive in the frame before.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate",
                                               "r.OnGUI"}));
}

TEST_F(Objects, AwakeWaitsForAnInactiveObjectToBecomeActive) {
    auto& calls = Recorder::Calls();
    auto* parent = GameObject::Create("p");
    parent->SetActive(false);
    auto* g = GameObject::Create("g", parent->transform());
    g->AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    parent->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    calls.clear();
    parent->SetActive(false);
    auto* sleeper = GameObject::Create("s", parent->transform())->AddComponent<Recorder>();
    // Its calls would begin with "s." and so stand out from those of the other recorder. None are
    // expected.
    sleeper->label = "s";
    Destroy(parent);
    Frame();
    // OnDisable stems from SetActive(false); destroying an object that is already inactive does
    // not repeat it.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));  // no OnDestroy without Awake
}

TEST_F(Objects, DestroyIsDeferredAndHandlesGoNull) {
    auto& calls = Recorder::Calls();
    auto* g = GameObject::Create("g");
    auto* child = GameObject::Create("child", g->transform());
    auto* r = child->AddComponent<Recorder>();
    Handle<GameObject> hg(g);
    Handle<Recorder> hr(r);
    Frame();
    calls.clear();
    Destroy(g);
    // Until the frame ends the handles still hold, though the object and the component on its
    // child are both marked as being destroyed.
    EXPECT_TRUE(hg);
    EXPECT_TRUE(hr);
    EXPECT_TRUE(g->IsDestroying());
    EXPECT_TRUE(r->IsDestroying());
    EXPECT_EQ(GameObject::Find("child"), child);  // still present until the end of the frame
    Frame();
    EXPECT_FALSE(hg);
    EXPECT_FALSE(hr);
    EXPECT_EQ(hr.get(), nullptr);
    // Access through a dead handle throws instead of touching freed memory.
    EXPECT_THROW((void)hr->enabled(), NullReference);
    EXPECT_EQ(GameObject::Find("child"), nullptr);
    // The object still gets a full frame of callbacks before it is taken down.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnGUI", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(Objects, DestroyComponentKeepsObject) {
    auto* g = GameObject::Create("g");
    auto* a = g->AddComponent<Counter>();
    auto* b = g->AddComponent<Counter>();
    Destroy(a);
    // The destroyed component still counts until the frame is over.
    EXPECT_EQ(g->GetComponents<Counter>().size(), 2u);
    Frame();
    EXPECT_EQ(g->GetComponents<Counter>(), std::vector<Counter*>{b});
    VornTest::LogCapture log;
    // A Transform cannot be destroyed on its own: the call is answered with a logged error.
    Destroy(g->transform());
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Objects, ExceptionInCallbackIsLoggedAndFrameGoesOn) {
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    VornTest::LogCapture log;
    GameObject::Create("a")->AddComponent<Thrower>();
    auto* r = GameObject::Create("b")->AddComponent<Recorder>();
    (void)r;
    Recorder::Calls().clear();
    Frame();
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Update"), std::string::npos);
    EXPECT_NE(log.Errors()[0].find("boom"), std::string::npos);
    // Start, Update, LateUpdate and OnGUI. Awake and OnEnable came before the list was cleared.
    EXPECT_EQ(Recorder::Calls().size(), 4u);
}

TEST_F(Objects, InstantiateCopiesHierarchyTransformsAndRegisteredComponents) {
    auto* t = GameObject::Create("tmpl");
    t->SetTag("Pooled");
    t->transform()->SetLocalPosition({1, 2, 3});
    auto* c = t->AddComponent<Counter>();
    c->value = 7;
    c->SetEnabled(false);
    auto* kid = GameObject::Create("kid", t->transform());
    kid->transform()->SetLocalScale({2, 2, 2});
    kid->SetActive(false);
    t->AddComponent<Plain>();

    auto* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    VornTest::LogCapture log;
    GameObject* copy = Instantiate(t, parent->transform());
    EXPECT_EQ(copy->name(), "tmpl(Clone)");
    EXPECT_EQ(copy->tag(), "Pooled");
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_EQ(copy->transform()->localPosition(), (Vector3{1, 2, 3}));
    // The copy keeps its local position under the new parent, so the world position is 10 + 1 = 11
    // in x.
    EXPECT_EQ(copy->transform()->position(), (Vector3{11, 2, 3}));
    auto* cc = copy->GetComponent<Counter>();
    ASSERT_NE(cc, nullptr);
    EXPECT_NE(cc, c);
    EXPECT_EQ(cc->value, 7);
    EXPECT_FALSE(cc->enabled());
    ASSERT_EQ(copy->transform()->childCount(), 1);
    GameObject* kidCopy = copy->transform()->GetChild(0)->gameObject();
    // Only the root of the copy gets "(Clone)" added to its name.
    EXPECT_EQ(kidCopy->name(), "kid");
    EXPECT_FALSE(kidCopy->activeSelf());
    EXPECT_EQ(kidCopy->transform()->localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(copy->GetComponent<Plain>(), nullptr);  // not registered: left out
    // The one warning is for Plain, the component left out.
    EXPECT_EQ(log.Warnings().size(), 1u);
    EXPECT_THROW(Instantiate(nullptr), NullReference);
}

TEST_F(Objects, AddComponentByNameAndGetInChildren) {
    auto* g = GameObject::Create("g");
    auto* kid = GameObject::Create("kid", g->transform());
    Component* c = kid->AddComponent("Counter");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g->GetComponentInChildren<Counter>(), c);
    kid->SetActive(false);
    // Without the flag the search skips inactive children.
    EXPECT_EQ(g->GetComponentInChildren<Counter>(), nullptr);
    EXPECT_EQ(g->GetComponentInChildren<Counter>(true), c);
    VornTest::LogCapture log;
    EXPECT_EQ(g->AddComponent("NoSuchType"), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Objects, ScenesPersistentObjectsSurviveLoads) {
    SceneManager::RegisterScene("A", [](Scene&) { GameObject::Create("inA")->AddComponent<Counter>(); });
    SceneManager::RegisterScene("B", [](Scene&) { GameObject::Create("inB"); });
    int initRuns = 0;
    // Runs after the first load only: the count is still 1 once B has been loaded too.
    Runtime::AddAfterFirstSceneLoad([&] { ++initRuns; });
    // Outside a frame the load is done before the call returns, so the scene can be checked at
    // once.
    ASSERT_TRUE(SceneManager::LoadScene("A"));
    EXPECT_EQ(initRuns, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
    auto* keep = GameObject::Create("keep");
    auto* keepKid = GameObject::Create("keepKid", keep->transform());
    // Called on the child, yet the parent moves to the persistent scene as well.
    DontDestroyOnLoad(keepKid);  // takes its whole hierarchy
    Handle<GameObject> inA(GameObject::Find("inA"));
    ASSERT_TRUE(inA);

    // Inside a frame the load waits for the end of the frame.
    struct Loader : Behaviour {
        void Update() override { SceneManager::LoadScene("B"); }
    };
    auto* loader = GameObject::Create("loader")->AddComponent<Loader>();
    Handle<Loader> hl(loader);
    Frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
    EXPECT_FALSE(inA);
    // The loader belonged to scene A and went with it, so it asks for the load only once.
    EXPECT_FALSE(hl);
    EXPECT_EQ(GameObject::Find("keep"), keep);
    EXPECT_EQ(GameObject::Find("keepKid"), keepKid);
    EXPECT_EQ(keep->scene(), &SceneManager::PersistentScene());
    EXPECT_NE(GameObject::Find("inB"), nullptr);
    EXPECT_EQ(initRuns, 1);
    VornTest::LogCapture log;
    EXPECT_FALSE(SceneManager::LoadScene("Nope"));
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Objects, FindObjectOfTypeSeesActiveObjectsOnly) {
    auto* off = GameObject::Create("off");
    off->AddComponent<Counter>()->value = 1;
    off->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Counter>(), nullptr);
    // With the flag set, inactive objects are searched too.
    EXPECT_NE(FindObjectOfType<Counter>(true), nullptr);
    auto* on = GameObject::Create("on");
    auto* c = on->AddComponent<Counter>();
    c->SetEnabled(false);  // a disabled component on an active object is found
    EXPECT_EQ(FindObjectOfType<Counter>(), c);
    on->SetTag("Main");
    EXPECT_EQ(GameObject::FindWithTag("Main"), on);
    on->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Main"), nullptr);
}

TEST_F(Objects, FocusIsQueuedAndDelivered) {
    auto& calls = Recorder::Calls();
    GameObject::Create("g")->AddComponent<Recorder>();
    calls.clear();
    Runtime::SetFocus(false);
    // The change is only queued; the state turns when the frame delivers it.
    EXPECT_TRUE(Runtime::HasFocus());
    Frame();
    EXPECT_FALSE(Runtime::HasFocus());
    EXPECT_EQ(calls.front(), "r.Focus0");
}

TEST_F(Objects, ResetDestroysEverything) {
    auto& calls = Recorder::Calls();
    Handle<Recorder> h(GameObject::Create("g")->AddComponent<Recorder>());
    // Being persistent protects an object from scene loads but not from Reset.
    DontDestroyOnLoad(h->gameObject());
    // Lets the frame count rise above 0, so the check at the end shows that Reset sets it back.
    Frame(3);
    calls.clear();
    Runtime::Reset();
    EXPECT_FALSE(h);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_EQ(Time::FrameCount(), 0);
}

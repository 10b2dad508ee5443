/*
 * Tests the static event bus, where listeners register under a number or a message type and are
 * called newest first. SendMessage calls them at once; PostMessage queues the message until an
 * Update in a later frame. The bus and the frame counter are shared by the whole process, so the
 * fixture clears and drains them around each test. Listeners append to a log, and the tests
 * compare its exact order. Several cases change the listener list, post or throw from inside a
 * listener, to fix what a running dispatch then does.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "framework/EventGroup.h"
#include "framework/EventManager.h"
#include "support/LogCapture.h"

using namespace VornSys::Base;

namespace {

struct Named : IEventMessage {
    explicit Named(std::string n) : name(std::move(n)) {}
    std::string name;
};
struct Other : IEventMessage {};

// Plain functions cannot capture, so A, B and C reach the current test's log through this pointer.
// It is null outside a test, so none of them may be registered then.
std::vector<std::string>* g_log = nullptr;
std::string NameOf(IEventMessage* m) {
    // Needs the dynamic type because listeners receive the base pointer. A message of another type
    // logs as "?", and a null one as "null".
    auto* n = dynamic_cast<Named*>(m);
    return n ? n->name : std::string(m ? "?" : "null");
}
void A(IEventMessage* m) { g_log->push_back("A:" + NameOf(m)); }
void B(IEventMessage* m) { g_log->push_back("B:" + NameOf(m)); }
void C(IEventMessage* m) { g_log->push_back("C:" + NameOf(m)); }

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Listeners go first, so that messages left in the queue are drained without calling
        // anything while g_log is still unset.
        EventManager::ClearListeners();
        Engine::Time::SetFrameCount(10);
        EventManager::Update();  // drop anything earlier tests left
        // A message stamped with frame 10 would survive the Update above, since delivery waits for
        // a later frame. Updating in frame 11 as well lets it go.
        Engine::Time::SetFrameCount(11);
        EventManager::Update();
        // Tests start in frame 10, so a message they post becomes due once they set frame 11.
        Engine::Time::SetFrameCount(10);
        g_log = &log;
    }
    void TearDown() override {
        EventManager::ClearListeners();
        // Far past the frames used by the tests, so whatever they left queued is due and is
        // drained with no listeners registered.
        Engine::Time::SetFrameCount(1000);
        EventManager::Update();
        Engine::Time::Reset();
        g_log = nullptr;
    }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(EventManagerTest, SendCallsNewestListenerFirstOnce) {
    EventManager::AddListener(7, &A);
    EventManager::AddListener(7, &B);
    EventManager::AddListener(7, &B);  // registered once
    Named m("m");
    EventManager::SendMessage(7, &m);
    EXPECT_EQ(log, (std::vector<std::string>{"B:m", "A:m"}));
    // Removing B once is enough, because the second registration above added no entry.
    EventManager::RemoveListener(7, &B);
    log.clear();
    EventManager::SendMessage(7, &m);
    EXPECT_EQ(log, (std::vector<std::string>{"A:m"}));
    EventManager::SendMessage(12345, &m);  // never used id
    EventManager::RemoveListener(12345, &A);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventManagerTest, TypeIdsJoinTypedAndTypeObjectForms) {
    EventManager::AddListener<Named>(&A);
    EventManager::AddListener(std::type_index(typeid(Named)), &B);
    EventManager::AddListener<Other>(&C);
    Named m("n");
    IEventMessage& base = m;
    // The static type here is the interface, yet listeners for Named are reached: the id comes
    // from the message's dynamic type.
    EventManager::SendMessage(base);
    EXPECT_EQ(log, (std::vector<std::string>{"B:n", "A:n"}));
    EXPECT_EQ(EventManager::TypeId<Named>(), EventManager::TypeId(typeid(Named)));
    EXPECT_NE(EventManager::TypeId<Named>(), EventManager::TypeId<Other>());
}

TEST_F(EventManagerTest, PostedMessagesArriveInALaterFrameNewestFirst) {
    EventManager::AddListener(7, &A);
    EventManager::PostMessage(7, std::make_shared<Named>("M1"));
    EventManager::PostMessage(7, std::make_shared<Named>("M2"));
    // Still frame 10, the frame in which both were posted, so nothing is delivered yet.
    EventManager::Update();
    EXPECT_TRUE(log.empty());
    Engine::Time::SetFrameCount(11);
    EventManager::Update();
    // The queue runs newest first, like the listeners, so M2 arrives before M1.
    EXPECT_EQ(log, (std::vector<std::string>{"A:M2", "A:M1"}));
    EXPECT_EQ(EventManager::QueuedCount(), 0u);
    EventManager::Update();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(EventManagerTest, PostDuringUpdateWaitsForNextFrame) {
    EventManager::AddListener(7, [&](IEventMessage* m) {
        log.push_back("got:" + NameOf(m));
        // Posted while frame 11 is being dispatched, so it carries that frame and is not due until
        // frame 12. Otherwise a listener that posts in reply could keep one Update running without
        // end.
        if (NameOf(m) == "first") EventManager::PostMessage(7, std::make_shared<Named>("second"));
        EventManager::Update();  // nested: does nothing
    });
    EventManager::PostMessage(7, std::make_shared<Named>("first"));
    Engine::Time::SetFrameCount(11);
    EventManager::Update();
    EXPECT_EQ(log, (std::vector<std::string>{"got:first"}));
    // A repeated Update in frame 11 still holds "second" back; what counts is the frame, not the
    // number of Update calls.
    EventManager::Update();
    EXPECT_EQ(log.size(), 1u);
    Engine::Time::SetFrameCount(12);
    EventManager::Update();
    EXPECT_EQ(log, (std::vector<std::string>{"got:first", "got:second"}));
}

TEST_F(EventManagerTest, ClearKeepsQueueForLaterListeners) {
    EventManager::AddListener(7, &A);
    EventManager::PostMessage(7, std::make_shared<Named>("q"));
    EventManager::ClearListeners();
    EventManager::AddListener(7, &B);
    Engine::Time::SetFrameCount(11);
    EventManager::Update();
    // Listeners are looked up at delivery, not when posting: A was registered at the time of the
    // post, but B gets the message.
    EXPECT_EQ(log, (std::vector<std::string>{"B:q"}));
}

TEST_F(EventManagerTest, ListenersThatRemoveOrClearDuringSend) {
    using Listener = EventManager::Listener;
    struct Case {
        const char* name;
        // Receives the running listener itself, so that a case can remove it by value.
        std::function<void(const Listener& self)> action;
        std::vector<std::string> expected;
    };
    // Without changes the order would be T, B, A, since T is added last. A listener removed before
    // its turn is skipped, and the ones after it still run.
    std::vector<Case> cases = {
        {"remove one below", [](const Listener&) { EventManager::RemoveListener(7, &A); }, {"T:m", "B:m"}},
        {"remove self and next", [](const Listener& self) {
             EventManager::RemoveListener(7, self);
             EventManager::RemoveListener(7, &B);
         }, {"T:m", "A:m"}},
        {"clear the bus", [](const Listener&) { EventManager::ClearListeners(); }, {"T:m"}},
        {"remove all, re-add one", [](const Listener& self) {
             EventManager::RemoveListener(7, &A);
             EventManager::RemoveListener(7, &B);
             EventManager::RemoveListener(7, self);
             // A was registered when the send began, but a fresh registration under the same
             // function counts as new and is not called by the running send.
             EventManager::AddListener(7, &A);
         }, {"T:m"}},
        {"nested send of the same id", [](const Listener& self) {
             // T must leave before the nested send, or it would be called again and recurse. The
             // inner send reaches B and A; A is then removed, so the outer send goes on with B
             // alone.
             EventManager::RemoveListener(7, self);
             Named inner("i");
             EventManager::SendMessage(7, &inner);
             EventManager::RemoveListener(7, &A);
         }, {"T:m", "B:i", "A:i", "B:m"}},
    };
    for (auto& c : cases) {
        EventManager::ClearListeners();
        log.clear();
        EventManager::AddListener(7, &A);
        EventManager::AddListener(7, &B);
        // The listener needs a handle to itself to pass to the action. It captures a weak pointer,
        // since a shared one stored inside its own target would form a cycle and leak.
        auto self = std::make_shared<Listener>();
        auto action = c.action;
        *self = [this, action, weak = std::weak_ptr<Listener>(self)](IEventMessage* m) {
            log.push_back("T:" + NameOf(m));
            if (auto me = weak.lock()) action(*me);
        };
        EventManager::AddListener(7, *self);
        Named m("m");
        EventManager::SendMessage(7, &m);
        EXPECT_EQ(log, c.expected) << c.name;
    }
    // The bus is consistent afterwards: the last case left A removed, B registered.
    log.clear();
    Named m("after");
    EventManager::SendMessage(7, &m);
    EXPECT_EQ(log, (std::vector<std::string>{"B:after"}));
}

TEST_F(EventManagerTest, ListenerAddedDuringSendIsNotCalled) {
    EventManager::AddListener(7, [](IEventMessage*) { EventManager::AddListener(7, &A); });
    Named m("m");
    EventManager::SendMessage(7, &m);
    EXPECT_TRUE(log.empty());
    // The listener adds A again during this send, but A is already registered, so it runs once.
    EventManager::SendMessage(7, &m);
    EXPECT_EQ(log, (std::vector<std::string>{"A:m"}));
}

TEST_F(EventManagerTest, ThrowingListenerKeepsItsMessageQueued) {
    bool fail = true;
    EventManager::AddListener(7, [&](IEventMessage* m) {
        // Only "bad" throws, and only while the flag is set, so the same message can succeed on
        // the retry.
        if (fail && NameOf(m) == "bad") throw std::runtime_error("listener failed");
        log.push_back(NameOf(m));
    });
    EventManager::PostMessage(7, std::make_shared<Named>("old"));
    EventManager::PostMessage(7, std::make_shared<Named>("bad"));
    EventManager::PostMessage(7, std::make_shared<Named>("new"));
    Engine::Time::SetFrameCount(11);
    EXPECT_THROW(EventManager::Update(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"new"}));
    // "new" was delivered and has left the queue. "bad", whose listener threw, and "old", which
    // was not reached, both stay.
    EXPECT_EQ(EventManager::QueuedCount(), 2u);
    fail = false;
    // No new frame is needed: the kept messages were already due in frame 11, and "new" is not
    // sent a second time.
    EventManager::Update();
    EXPECT_EQ(log, (std::vector<std::string>{"new", "bad", "old"}));
    // A null message is refused when posted, so the error reaches the poster and not a later
    // Update.
    EXPECT_THROW(EventManager::PostMessage(std::shared_ptr<IEventMessage>()), std::invalid_argument);
}

TEST_F(EventManagerTest, GroupWarnsOnDuplicateAndRemovesAll) {
    VornTest::LogCapture capture;
    EventGroup group;
    group.AddListener<Named>(&A);
    group.AddListener<Named>(&A);
    group.AddListener<Other>(&B);
    // The second add of &A warns and adds nothing, so the send below logs A once. The warning text
    // carries the readable type name, including its namespace.
    EXPECT_EQ(capture.Warnings(), (std::vector<std::string>{"Event listener is exist : (anonymous namespace)::Named"}));
    Named m("g");
    EventManager::SendMessage(m);
    EXPECT_EQ(log, (std::vector<std::string>{"A:g"}));
    group.RemoveAllListener();
    EventManager::SendMessage(m);
    EXPECT_EQ(log.size(), 1u);
    group.AddListener<Named>(&A);  // usable again
    EventManager::SendMessage(m);
    EXPECT_EQ(log.size(), 2u);
}

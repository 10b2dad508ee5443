/*
 * Tests the typed multicast event, its release tokens and the collector that releases many tokens
 * together. Handlers run in the order they were added, and duplicates are kept, but removal takes
 * out each handler equal to the one given. Removal therefore rests on handler equality, which is
 * checked for functions, members and lambdas. A broadcast works on the handlers present when it
 * starts, so changes made by a handler show from the next broadcast. A token removes by equality
 * too, and may be released more than once or after its event is gone.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/AuotRelease.h"
#include "framework/SimpleEvent.h"

using namespace VornSys::Base;

namespace {

// Free functions cannot capture, so they write through this pointer, which the fixture sets to the
// current test's list.
std::vector<std::string>* g_calls = nullptr;
void FreeA(int v) { g_calls->push_back("A" + std::to_string(v)); }
void FreeB(int v) { g_calls->push_back("B" + std::to_string(v)); }

struct Listener {
    std::string name;
    std::vector<std::string>* calls;
    void On(int v) { calls->push_back(name + std::to_string(v)); }
    // Adds a "c" to the text, so the log tells a const member call from a call to On.
    void OnConst(int v) const { calls->push_back(name + "c" + std::to_string(v)); }
};

class EventTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    std::vector<std::string> calls;
};

// Exposes the protected collector operation.
class Collector : public AuotRelease {
public:
    using AuotRelease::RemoveAllListener;
    std::size_t Size() const { return releaseIDList.size(); }
};

// A listener part that is the second base of its object, so its address is not the object's.
struct Named {
    // The virtual destructor and the string give this base a size, which places the second base at
    // a different address in Both.
    virtual ~Named() = default;
    std::string name = "n";
};
struct Hearing {
    virtual ~Hearing() = default;
    std::vector<std::string>* calls = nullptr;
    void Hear(int v) { calls->push_back("h" + std::to_string(v)); }
};
struct Both : Named, Hearing {
    // Unsubscribes through the base that declares the method, as a base class's cleanup would.
    ~Both() override { event->RemoveEventHandler({static_cast<Hearing*>(this), &Hearing::Hear}); }
    // Not owned; set by the test before the object is destroyed.
    SimpleEvent<int>* event = nullptr;
};

template <typename E>
concept CanFire = requires(E& e) { e.BroadCastEvent(1, true); };

}  // namespace

TEST_F(EventTest, FiringWithoutHandlersDoesNothing) {
    SimpleEvent<> none;
    none.BroadCastEvent();
    void (*nullFunction)() = nullptr;
    none.AddEventHandler(nullFunction);  // adds nothing
    // An empty handler still yields a usable token, so callers can release it without a null
    // check.
    none.Subscribe(SimpleEvent<>::Handler())->Release();
    none.BroadCastEvent();
    SimpleEvent<int, std::string> two;
    two.BroadCastEvent(1, "x");
    SUCCEED();
}

TEST_F(EventTest, HandlersRunInOrderAndDuplicatesRunTwice) {
    SimpleEvent<int> ev;
    ev.AddEventHandler(&FreeA);
    ev.AddEventHandler(FreeB);
    ev.AddEventHandler(&FreeA);
    ev.BroadCastEvent(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "A1"}));
    // One removal clears both A entries, although each was added by its own call.
    ev.RemoveEventHandler(&FreeA);  // removes both entries
    calls.clear();
    ev.BroadCastEvent(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"B2"}));
}

TEST_F(EventTest, MemberHandlersCompareByFunctionAndObject) {
    Listener x{"x", &calls}, y{"y", &calls};
    SimpleEvent<int> ev;
    ev.AddEventHandler({&x, &Listener::On});
    ev.AddEventHandler({&y, &Listener::On});
    ev.AddEventHandler({&x, &Listener::OnConst});
    const Listener* cx = &x;
    // Adding through a const pointer makes the same handler as through a plain one, so the const
    // member is now held twice. The single removal below takes out both.
    ev.AddEventHandler({cx, &Listener::OnConst});
    ev.RemoveEventHandler({&x, &Listener::On});
    ev.BroadCastEvent(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"y3", "xc3", "xc3"}));
    ev.RemoveEventHandler({&x, &Listener::OnConst});  // same function, same object: both
    calls.clear();
    ev.BroadCastEvent(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"y4"}));
}

TEST_F(EventTest, MemberHandlerIsTheSameThroughAnyBaseOfTheObject) {
    // Declared outside the block so that it is still alive when the destructor of Both
    // unsubscribes.
    SimpleEvent<int> ev;
    {
        Both both;
        both.calls = &calls;
        both.event = &ev;
        // Guards the test's premise: if both pointers were equal, the removal below would prove
        // nothing about adjusted addresses.
        ASSERT_NE(static_cast<void*>(static_cast<Hearing*>(&both)), static_cast<void*>(&both));
        ev.AddEventHandler({&both, &Both::Hear});
        ev.AddEventHandler({&both, &Both::Hear});
        // Hear is declared in Hearing, so the handler must compare the object pointer as converted
        // to that base. Comparing the address first passed in would miss the entries, as they were
        // added through Both.
        ev.RemoveEventHandler({static_cast<Hearing*>(&both), &Hearing::Hear});  // removes both entries
        ev.BroadCastEvent(1);
        EXPECT_TRUE(calls.empty());
        // Leaves one handler in place for the destructor to remove at the end of the block.
        ev.AddEventHandler({&both, &Both::Hear});
        ev.BroadCastEvent(2);
        EXPECT_EQ(calls, (std::vector<std::string>{"h2"}));
    }
    ev.BroadCastEvent(3);  // the destructor's removal took the handler with the object
    EXPECT_EQ(calls, (std::vector<std::string>{"h2"}));
}

TEST_F(EventTest, LambdasAreEqualOnlyToCopiesOfTheirDelegate) {
    SimpleEvent<int> ev;
    int hits = 0;
    auto body = [&hits](int) { ++hits; };
    // Lambdas have no equality of their own, so identity belongs to the handler value built from
    // one. Keep that value, or a copy of it, to be able to unsubscribe.
    SimpleEvent<int>::Handler kept(body);
    ev.AddEventHandler(kept);
    ev.AddEventHandler(body);  // a new delegate value: a different handler
    ev.RemoveEventHandler(body);  // another new value: removes nothing
    ev.BroadCastEvent(0);
    // Both entries share one body and one counter, so a broadcast adds 2. After the kept handler
    // is removed, the next adds 1, giving 3.
    EXPECT_EQ(hits, 2);
    SimpleEvent<int>::Handler copy = kept;
    ev.RemoveEventHandler(copy);
    ev.BroadCastEvent(0);
    EXPECT_EQ(hits, 3);
}

TEST_F(EventTest, TokensOfEqualSubscriptionsReleaseBoth) {
    SimpleEvent<int> ev;
    auto t1 = ev.Subscribe(&FreeA);
    auto t2 = ev.Subscribe(&FreeA);
    // The token is dropped at once, yet B still runs below: destroying a token does not
    // unsubscribe.
    ev.Subscribe(&FreeB);
    // The token removes by equality, so it also takes out the entry that belongs to t2.
    t1->Release();
    ev.BroadCastEvent(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"B1"}));
    t2->Release();  // nothing left to remove
    t1->Release();
    calls.clear();
    ev.BroadCastEvent(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"B2"}));
    // A second release removes an equal handler added since.
    ev.AddEventHandler(&FreeA);
    // The token stays live after its first release. Releasing it late can drop a subscription that
    // someone else made with the same function.
    t1->Release();
    calls.clear();
    ev.BroadCastEvent(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"B3"}));
}

TEST_F(EventTest, ChangesDuringBroadcastApplyToTheNextOne) {
    SimpleEvent<int> ev;
    // Kept as named handlers because the second listener must remove and add them by an equal
    // value.
    SimpleEvent<int>::Handler c = [this](int v) { calls.push_back("C" + std::to_string(v)); };
    SimpleEvent<int>::Handler d = [this](int v) { calls.push_back("D" + std::to_string(v)); };
    ev.AddEventHandler([this](int v) { calls.push_back("A" + std::to_string(v)); });
    ev.AddEventHandler([&, this](int v) {
        calls.push_back("B" + std::to_string(v));
        ev.RemoveEventHandler(c);
        ev.AddEventHandler(d);
    });
    ev.AddEventHandler(c);
    ev.BroadCastEvent(1);
    // C still runs after B has removed it, and D waits, because this broadcast keeps the handler
    // list it began with.
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "C1"}));
    calls.clear();
    ev.BroadCastEvent(2);
    // B adds D once more during this broadcast, but that second entry would show only in a third
    // one.
    EXPECT_EQ(calls, (std::vector<std::string>{"A2", "B2", "D2"}));
}

TEST_F(EventTest, HandlerThatRemovesItselfAndEverythingKeepsRunning) {
    SimpleEvent<> ev;
    int later = 0;
    // Declared before it is assigned, because the lambda refers to this variable by reference and
    // removes the handler through it.
    SimpleEvent<>::Handler self;
    self = [&] {
        ev.RemoveEventHandler(self);  // frees nothing the running call still uses
    };
    ev.AddEventHandler(self);
    ev.AddEventHandler([&] { ++later; });
    ev.BroadCastEvent();
    ev.BroadCastEvent();
    // The second handler runs in both broadcasts, so removing the first one mid-call does not make
    // the loop skip its neighbour.
    EXPECT_EQ(later, 2);
}

TEST_F(EventTest, ThrowingHandlerEndsBroadcastAndReachesTheCaller) {
    SimpleEvent<std::string> ev;
    std::vector<std::string> seen;
    ev.AddEventHandler([&](const std::string& s) { seen.push_back("A" + s); });
    ev.AddEventHandler([](const std::string&) { throw std::runtime_error("B failed"); });
    // Parameters may be taken by value or by const reference for the same event type. This handler
    // is not reached, since the exception from the one before it ends the loop.
    ev.AddEventHandler([&](std::string s) { seen.push_back("C" + s); });
    EXPECT_THROW(ev.BroadCastEvent("x"), std::runtime_error);
    EXPECT_EQ(seen, (std::vector<std::string>{"Ax"}));
}

TEST_F(EventTest, ReentrantBroadcastRunsToItsEndFirst) {
    SimpleEvent<int> ev;
    ev.AddEventHandler([&](int v) {
        calls.push_back("in" + std::to_string(v));
        // The condition stops the recursion after one level. The inner broadcast finishes before
        // the outer call logs "out0".
        if (v == 0) ev.BroadCastEvent(1);
        calls.push_back("out" + std::to_string(v));
    });
    ev.BroadCastEvent(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"in0", "in1", "out1", "out0"}));
}

TEST_F(EventTest, TokenOutlivingItsEventDoesNothing) {
    std::shared_ptr<IRelease> token;
    {
        SimpleEvent<int> ev;
        token = ev.Subscribe(&FreeA);
    }
    // The event has been destroyed by now, so the token must notice that and not reach into it.
    token->Release();
    SUCCEED();
}

TEST_F(EventTest, RegisterSideSubscribesOnly) {
    SimpleEvent<int, bool> ev;
    // Code that receives this base view can subscribe but not fire. The static asserts below check
    // that at compile time.
    SimpleEventRegister<int, bool>& reg = ev;
    bool got = false;
    auto token = reg.Subscribe([&](int, bool b) { got = b; });
    ev.BroadCastEvent(1, true);
    EXPECT_TRUE(got);
    static_assert(!CanFire<SimpleEventRegister<int, bool>>);
    static_assert(CanFire<SimpleEvent<int, bool>>);
}

TEST_F(EventTest, NineArguments) {
    SimpleEvent<int, int, int, int, int, int, int, int, std::vector<std::string>> ev;
    int sum = 0;
    ev.AddEventHandler([&](int a, int b, int c, int d, int e, int f, int g, int h, const std::vector<std::string>& v) {
        sum = a + b + c + d + e + f + g + h + static_cast<int>(v.size());
    });
    // 1 through 8 add up to 36, and the two strings make 38, so a lost or misplaced list argument
    // changes the sum.
    ev.BroadCastEvent(1, 2, 3, 4, 5, 6, 7, 8, {"x", "y"});
    EXPECT_EQ(sum, 38);
}

TEST_F(EventTest, CollectorReleasesAllEveryTime) {
    Collector empty;
    empty.RemoveAllListener();

    SimpleEvent<int> ev;
    Collector col;
    col.AutoRelease(ev.Subscribe(&FreeA));
    col.AutoRelease(ev.Subscribe(&FreeB));
    // A null token is accepted and stored, which is why the size below is 3. Releasing has to skip
    // it.
    col.AutoRelease(nullptr);
    col.RemoveAllListener();
    ev.BroadCastEvent(1);
    EXPECT_TRUE(calls.empty());
    // Releasing does not empty the collector: the tokens stay and are released again by the next
    // call.
    EXPECT_EQ(col.Size(), 3u);
    // An equal handler added by other means is removed by the second release, because the kept
    // token for FreeB matches it.
    ev.AddEventHandler(&FreeB);
    col.RemoveAllListener();  // releases again
    ev.BroadCastEvent(2);
    EXPECT_TRUE(calls.empty());
}

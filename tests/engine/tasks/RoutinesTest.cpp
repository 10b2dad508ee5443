/*
 * Runs coroutines started on a component through simulated frames and checks when they step, what
 * stops them and how waits end. StartRoutine runs a body at once up to its first co_yield; later
 * steps happen inside Frame, and RunningCount tells whether anything is left. The bodies append to
 * a log or set counters, so the asserts can pin a step to a frame.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/tasks/Routine.h"
#include "support/LogCapture.h"

using namespace Engine;

namespace {
class Routines : public VornTest::EngineTest {};

// Letter and frame number, e.g. "b3".
std::string Tag(char c) {
    std::string s(1, c);
    s += std::to_string(Time::FrameCount());
    return s;
}

class Stepper : public Behaviour {
public:
    std::vector<std::string> log;
    // Yielded by Outer, it starts in the same frame: b0 is followed by inner1 before that frame
    // ends.
    Routine Inner() {
        log.push_back("inner1");
        co_yield nullptr;
        log.push_back("inner2");
    }
    Routine Outer() {
        log.push_back(Tag('a'));
        co_yield nullptr;
        log.push_back(Tag('b'));
        co_yield Inner();
        log.push_back(Tag('c'));
        co_yield EndOfFrame();
        log.push_back(Tag('d'));
        co_yield Delay(1.0);
        log.push_back(Tag('e'));
    }
    Routine Forever(int* ticks) {
        while (true) {
            // Counts before yielding, so the start itself gives tick 1 and two frames bring it to
            // 3.
            ++*ticks;
            co_yield nullptr;
        }
    }
};
}  // namespace

TEST_F(Routines, YieldKindsStepFrameByFrame) {
    auto* s = GameObject::Create("s")->AddComponent<Stepper>();
    s->StartRoutine(s->Outer());
    EXPECT_EQ(s->log, std::vector<std::string>{"a0"});
    EXPECT_EQ(Routine::RunningCount(), 1u);
    Frame();  // frame 0
    EXPECT_EQ(s->log, (std::vector<std::string>{"a0", "b0", "inner1"}));
    Frame();  // frame 1: inner ends, outer goes on to the end of the frame
    EXPECT_EQ(s->log, (std::vector<std::string>{"a0", "b0", "inner1", "inner2", "c1", "d1"}));
    Frame(70);
    EXPECT_EQ(s->log.back(), "e65");  // 1 s after frame 1 at 1/64 s per frame
    EXPECT_EQ(Routine::RunningCount(), 0u);
}

TEST_F(Routines, StoppedWithTheirComponentOrObjectButNotByDisable) {
    auto* g = GameObject::Create("g");
    auto* s = g->AddComponent<Stepper>();
    int ticks = 0;
    s->StartRoutine(s->Forever(&ticks));
    Frame(2);
    EXPECT_EQ(ticks, 3);
    s->SetEnabled(false);
    Frame();
    EXPECT_EQ(ticks, 4);  // disabling alone does not stop routines
    g->SetActive(false);
    Frame();
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(Routine::RunningCount(), 0u);

    g->SetActive(true);
    auto* s2 = g->AddComponent<Stepper>();
    int ticks2 = 0;
    s2->StartRoutine(s2->Forever(&ticks2));
    // Destroying does not take hold at once: tick 1 came from the start, tick 2 still comes from
    // the frame below.
    Destroy(s2);
    Frame();
    EXPECT_EQ(ticks2, 2);  // still stepped in the frame it was destroyed in
    Frame();
    EXPECT_EQ(ticks2, 2);
    EXPECT_EQ(Routine::RunningCount(), 0u);

    VornTest::LogCapture log;
    g->SetActive(false);
    // On an inactive object nothing starts: the id is 0 and one error is logged.
    EXPECT_EQ(s->StartRoutine(s->Forever(&ticks)), 0u);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Routines, StopRoutineFromInsideAndExceptions) {
    auto* s = GameObject::Create("g")->AddComponent<Stepper>();
    std::uint64_t self = 0;
    int after = 0;
    auto selfStop = [&]() -> Routine {
        // This yield is needed: self gets its value only when StartRoutine returns, after the body
        // has stopped here.
        co_yield nullptr;
        // The body still runs on to the next yield but is not resumed from there, so after stays
        // 0.
        s->StopRoutine(self);
        co_yield nullptr;
        ++after;
    };
    self = s->StartRoutine(selfStop());
    auto failing = []() -> Routine {
        co_yield nullptr;
        // Thrown inside a frame, the exception ends this routine and is logged once; it does not
        // leave Frame.
        throw std::runtime_error("routine broke");
    };
    s->StartRoutine(failing());
    VornTest::LogCapture log;
    Frame(3);
    EXPECT_EQ(after, 0);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("routine broke"), std::string::npos);
    EXPECT_EQ(Routine::RunningCount(), 0u);
}

TEST_F(Routines, WaitConditionAndWaitUntil) {
    struct Job : WaitCondition {
        bool finished = false;
        bool KeepWaiting() override { return !finished; }
    };
    auto job = std::make_shared<Job>();
    auto* s = GameObject::Create("g")->AddComponent<Stepper>();
    int stage = 0;
    bool go = false;
    // The shared_ptr parameter is moved into the coroutine's own frame, which keeps the condition
    // alive across suspensions.
    auto r = [&](std::shared_ptr<WaitCondition> j) -> Routine {
        co_yield j;
        stage = 1;
        co_yield WaitUntil([&] { return go; });
        stage = 2;
    };
    s->StartRoutine(r(job));
    Frame(3);
    EXPECT_EQ(stage, 0);
    job->finished = true;
    Frame();
    EXPECT_EQ(stage, 1);
    go = true;
    Frame();
    EXPECT_EQ(stage, 2);
}

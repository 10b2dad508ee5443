/*
 * Checks the Task coroutine type against a frame loop stepped by hand, and the worker pool beside
 * it. A task runs at once up to its first real wait, then resumes inside Frame; its result or
 * exception goes to the awaiting coroutine, to Result or, if nobody reads it, an exception goes to
 * the unobserved exception handler. RunOnWorker leaves the main thread for the job and comes back
 * to it for the rest of the body. Task lambdas with captures are kept in named variables, because
 * a coroutine reaches captures through the lambda object, which has to outlive it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Task.h"
#include "support/LogCapture.h"

using namespace Engine;

namespace {
class TaskLoop : public VornTest::EngineTest {
protected:
    template <typename T>
    void RunUntilDone(T& task, int maxFrames = 100) {
        // The frame limit turns a task that does not end into a failed assert instead of a hang.
        for (int i = 0; i < maxFrames && !task.IsCompleted(); ++i) Frame();
    }
};

Task<int> AddLater(int a, int b) {
    co_await NextFrame();
    co_return a + b;
}
}  // namespace

TEST_F(TaskLoop, StartsAtOnceAndNextFrameResumesInTheNextFrame) {
    std::vector<int> frames;
    auto body1 = [&]() -> Task<> {
        frames.push_back(Time::FrameCount());
        co_await NextFrame();
        frames.push_back(Time::FrameCount());
        co_await NextFrame();
        frames.push_back(Time::FrameCount());
    };
    auto t = body1();
    EXPECT_EQ(frames, std::vector<int>{0});
    Frame();
    // The first Frame call is frame 0, the same number the body saw at its start, hence 0 twice.
    EXPECT_EQ(frames, (std::vector<int>{0, 0}));
    EXPECT_FALSE(t.IsCompleted());
    Frame();
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1}));
    EXPECT_TRUE(t.IsCompleted());
}

TEST_F(TaskLoop, AwaitingOtherTasksPassesResultsAndExceptions) {
    auto outer = []() -> Task<int> {
        int x = co_await AddLater(2, 3);
        int y = co_await AddLater(x, 10);
        try {
            co_await []() -> Task<> {
                co_await NextFrame();
                throw std::runtime_error("inner");
            }();
        } catch (const std::runtime_error& e) {
            // AddLater gives 5, then 15; the caught exception adds 1000, so 1015.
            co_return y + (std::string(e.what()) == "inner" ? 1000 : 0);
        }
        co_return -1;
    }();
    RunUntilDone(outer);
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.Result(), 1015);
    auto done = []() -> Task<int> { co_return 4; }();
    EXPECT_EQ(done.Result(), 4);  // completed synchronously
    auto pending = AddLater(1, 1);
    // Result does not wait: on an unfinished task it throws.
    EXPECT_THROW(pending.Result(), std::logic_error);
    RunUntilDone(pending);
}

TEST_F(TaskLoop, DelaysUseScaledAndRealTime) {
    Time::SetTimeScale(0.5);
    int scaledAt = -1, realAt = -1;
    auto body2 = [&]() -> Task<> {
        co_await Delay(0.1);  // 0.2 s of real time at half speed
        scaledAt = Time::FrameCount();
    };
    body2().Forget();
    auto body3 = [&]() -> Task<> {
        co_await DelayRealtime(0.1);
        realAt = Time::FrameCount();
    };
    body3().Forget();
    Frame(20);
    // Frame k runs at real time (k + 1) / 64 s; frame time starts with a zero-length first frame,
    // so scaled time in frame k is 0.5 * k / 64 s.
    EXPECT_EQ(realAt, 6);
    // 0.5 * 13 / 64 = 0.1016 is the first scaled time past 0.1; in real time 7 / 64 = 0.109 is,
    // which is frame 6.
    EXPECT_EQ(scaledAt, 13);
}

TEST_F(TaskLoop, EndOfFrameAndWaitUntil) {
    std::vector<std::string> log;
    int flag = 0;
    struct Upd : Behaviour {
        std::vector<std::string>* log;
        void LateUpdate() override { log->push_back("late"); }
    };
    GameObject::Create("u")->AddComponent<Upd>()->log = &log;
    auto body4 = [&]() -> Task<> {
        co_await EndOfFrame();
        log.push_back("eof");
        co_await WaitUntil([&] { return flag == 1; });
        log.push_back("until");
        co_await WaitUntil([] { return true; });  // already true: no frame passes
        log.push_back("same");
    };
    body4().Forget();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "eof"}));
    Frame();
    flag = 1;
    Frame();
    // The second frame adds only late, as flag is still 0. In the third, until and same come
    // before late: the predicate is asked ahead of LateUpdate.
    EXPECT_EQ(log, (std::vector<std::string>{"late", "eof", "late", "until", "same", "late"}));
}

TEST_F(TaskLoop, WaitUntilPredicateExceptionReachesTheTask) {
    int calls = 0;
    auto body5 = [&]() -> Task<std::string> {
        try {
            co_await WaitUntil([&]() -> bool {
                // Call 1 is made at the co_await itself and returns false; call 2 comes in the
                // next frame and throws, into the coroutine rather than out of Frame.
                if (++calls == 2) throw std::runtime_error("pred");
                return false;
            });
        } catch (const std::exception& e) {
            co_return e.what();
        }
        co_return "none";
    };
    auto t = body5();
    Frame();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), "pred");
}

TEST_F(TaskLoop, RunOnWorkerRunsElsewhereAndResumesOnMain) {
    auto mainId = std::this_thread::get_id();
    // Owned by the job too: should the task not finish, the job may still run after the test.
    auto workerId = std::make_shared<std::thread::id>();
    std::thread::id resumedId;
    auto body6 = [&]() -> Task<int> {
        // A named awaiter: GCC 12 destroys a capturing lambda in a co_await operand twice.
        auto first = RunOnWorker([workerId] {
            *workerId = std::this_thread::get_id();
            return 41;
        });
        int v = co_await first;
        resumedId = std::this_thread::get_id();
        try {
            // An exception on the worker crosses back to the co_await; catching it raises 41 to
            // 42.
            co_await RunOnWorker([]() -> void { throw std::runtime_error("worker failed"); });
        } catch (const std::runtime_error&) {
            ++v;
        }
        co_return v;
    };
    auto t = body6();
    // The workers run in real time: frames until both jobs are back, bounded only against a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!t.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        Frame();
        std::this_thread::yield();
    }
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 42);
    EXPECT_NE(*workerId, mainId);
    EXPECT_EQ(resumedId, mainId);
}

TEST_F(TaskLoop, ForgottenFailingTaskGoesToTheHandler) {
    {
        VornTest::LogCapture log;
        []() -> Task<> {
            co_await NextFrame();
            throw std::runtime_error("lost");
        }().Forget();
        Frame();
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], "Unobserved task exception: lost");
    }
    std::vector<std::string> seen;
    // The lambda refers to seen, so the old handler is put back before seen goes out of scope.
    auto old = Engine::Tasks::SetUnobservedExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            seen.push_back(ex.what());
        }
    });
    { auto dropped = []() -> Task<int> { throw std::logic_error("sync"); co_return 1; }(); }
    // The co_return after the throw is not reached but makes the lambda a coroutine, so the
    // exception is stored in the task instead of leaving the call.
    auto observed = []() -> Task<> { throw std::logic_error("seen"); co_return; }();
    EXPECT_THROW(observed.Result(), std::logic_error);
    // Result has already delivered the exception, so Forget reports nothing; sync was reported
    // because the dropped task went unread.
    observed.Forget();
    Engine::Tasks::SetUnobservedExceptionHandler(old);
    EXPECT_EQ(seen, std::vector<std::string>{"sync"});
}

TEST_F(TaskLoop, ResetDestroysSuspendedTasksAndTheirAwaiters) {
    struct Probe {
        int* count;
        // Runs when the coroutine frame holding the probe is destroyed, so the count shows how
        // many frames are gone.
        ~Probe() { ++*count; }
    };
    int destroyed = 0;
    auto inner = [&]() -> Task<> {
        Probe p{&destroyed};
        co_await Delay(1000);
    };
    auto outerBody = [&]() -> Task<> {
        Probe p{&destroyed};
        co_await inner();
    };
    auto outer = outerBody();
    Frame();
    Runtime::Reset();
    EXPECT_EQ(destroyed, 2);
    // The handle outlives the reset: its coroutine is gone, yet it still answers, and says not
    // completed.
    EXPECT_FALSE(outer.IsCompleted());
    EXPECT_EQ(detail::PendingWaits(), 0u);
}

TEST_F(TaskLoop, WaitForConditionAskedOncePerFrame) {
    struct Countdown : WaitCondition {
        // left falls from 3 to 0, so the third question ends the wait. Two frames give two
        // questions, so unlike WaitUntil it is not asked at the co_await.
        int left = 3, asked = 0;
        bool KeepWaiting() override {
            ++asked;
            return --left > 0;
        }
    };
    Countdown c;
    bool done = false;
    auto body8 = [&]() -> Task<> {
        // WaitFor uses c itself, as its counters show, so c has to live until the wait ends.
        co_await WaitFor(c);
        done = true;
    };
    body8().Forget();
    Frame(2);
    EXPECT_FALSE(done);
    EXPECT_EQ(c.asked, 2);
    Frame();
    EXPECT_TRUE(done);
    EXPECT_EQ(c.asked, 3);
}

TEST(WorkerPool, RunsJobsAndShutdownCancelsAndJoins) {
    WorkerPool pool(2);
    EXPECT_EQ(pool.ThreadCount(), 2u);
    std::atomic<int> done{0};
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    // Jobs refer to locals declared after the pool and thus destroyed before it; the wait for 20
    // and the later Shutdown end them in time.
    for (int i = 0; i < 20; ++i) pool.Submit([&] { ++done; });
    while (done.load() < 20) std::this_thread::yield();
    pool.Submit([&] {
        // Shutdown must not come before a worker has taken the job, so the test waits for this
        // flag.
        started = true;
        while (!pool.CancellationRequested()) std::this_thread::yield();
        sawCancel = true;
    });
    while (!started.load()) std::this_thread::yield();
    pool.Shutdown();  // returns only after the long job noticed the flag and ended
    EXPECT_TRUE(sawCancel.load());
    EXPECT_THROW(pool.Submit([] {}), std::runtime_error);
    EXPECT_FALSE(pool.IsWorkerThread());
}

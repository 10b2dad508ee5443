/*
 * Holds the queue of pending waits and ends each one when its frame, time, predicate or condition
 * allows. Schedule adds a waiter; two frame hooks call RunPhase, one for end-of-frame waits and
 * one for the other kinds, which marks a ready waiter done and then calls its resume callback.
 * Unschedule drops a wait without any callback, whereas a runtime reset drops them all and calls
 * their cancel callbacks. The queue has no lock and is for the main thread.
 */
#include "engine/tasks/Scheduler.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/NullReference.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace Engine {

WaitCondition::~WaitCondition() = default;

namespace detail {
namespace {

struct Waiter {
    std::uint64_t id;
    WaitSpec spec;
    int frame;             // the frame the wait began in
    std::uint64_t seq;     // order of scheduling, for the end-of-frame point
    double deadline = 0;
    Resume resume;
    Cancel cancel;
    // Lets a RunPhase snapshot skip a waiter that was removed after the snapshot was taken.
    bool done = false;
};

struct State {
    std::vector<std::shared_ptr<Waiter>> waiters;
    std::uint64_t nextId = 1;
    std::uint64_t seq = 0;
};

State& S() {
    static State* s = new State;
    return *s;
}

void RunPhase(bool endOfFrame);

void EnsureHooked() {
    static std::once_flag once;
    std::call_once(once, [] {
        Runtime::AddFrameHook(FramePhase::Routines, [] { RunPhase(false); }, true);
        Runtime::AddFrameHook(FramePhase::EndOfFrame, [] { RunPhase(true); }, true);
        Runtime::AddResetHook([] {
            auto& s = S();
            auto all = std::move(s.waiters);
            s.waiters.clear();
            // All are marked before the first cancel runs, as a cancel can destroy a coroutine and
            // so run arbitrary destructors.
            for (auto& w : all) w->done = true;
            for (auto& w : all)
                if (w->cancel) w->cancel();
        });
    });
}

bool Ready(Waiter& w, std::exception_ptr& error) {
    // A wait begun in frame 10 is first tested in frame 11; until then its predicate or condition
    // is not called.
    if (Time::FrameCount() <= w.frame) return false;
    try {
        switch (w.spec.kind) {
            case WaitKind::NextFrame: return true;
            case WaitKind::EndOfFrame: return false;
            case WaitKind::Seconds: return Time::TimeSinceStart() >= w.deadline;
            case WaitKind::Realtime: return Time::RealtimeSinceStartup() >= w.deadline;
            case WaitKind::Until: return w.spec.until();
            case WaitKind::Condition: return !w.spec.condition->KeepWaiting();
        }
    } catch (...) {
        // A throw counts as ready, so the wait ends and hands the exception to resume.
        error = std::current_exception();
        return true;
    }
    return false;
}

void RunPhase(bool endOfFrame) {
    auto& s = S();
    std::uint64_t phaseSeq = s.seq;
    // A copy, because resumed code may schedule or unschedule waits; new ones are not looked at in
    // this phase.
    auto snapshot = s.waiters;
    bool any = false;
    for (auto& w : snapshot) {
        if (w->done) continue;
        std::exception_ptr error;
        bool ready;
        if (endOfFrame)
            ready = w->spec.kind == WaitKind::EndOfFrame && w->seq <= phaseSeq;
        else
            ready = w->spec.kind != WaitKind::EndOfFrame && Ready(*w, error);
        if (!ready) continue;
        // Set before resume, so a phase entered from within it cannot resume the same waiter
        // twice.
        w->done = true;
        any = true;
        try {
            w->resume(error);
        } catch (const std::exception& e) {
            Log::Error(std::string("resumed wait threw: ") + e.what());
        } catch (...) {
            Log::Error("resumed wait threw");
        }
    }
    if (any) std::erase_if(s.waiters, [](auto& w) { return w->done; });
}

}  // namespace

std::uint64_t Schedule(WaitSpec spec, Resume resume, Cancel cancel) {
    EnsureHooked();
    auto& s = S();
    if (spec.kind == WaitKind::Until && !spec.until) throw NullReference("WaitUntil: empty predicate");
    if (spec.kind == WaitKind::Condition && !spec.condition) throw NullReference("WaitFor: null condition");
    auto w = std::make_shared<Waiter>();
    w->id = s.nextId++;
    w->seq = ++s.seq;
    // Outside a frame the coming frame already counts as the next one.
    w->frame = Runtime::InFrame() ? Time::FrameCount() : Time::FrameCount() - 1;
    // A NaN deadline would compare false forever and the wait would never end. Otherwise
    // Delay(0.5) called at 2.0 gives a deadline of 2.5.
    double secs = std::isnan(spec.seconds) ? 0.0 : spec.seconds;
    if (spec.kind == WaitKind::Seconds) w->deadline = Time::TimeSinceStart() + secs;
    if (spec.kind == WaitKind::Realtime) w->deadline = Time::RealtimeSinceStartup() + secs;
    w->spec = std::move(spec);
    w->resume = std::move(resume);
    w->cancel = std::move(cancel);
    s.waiters.push_back(w);
    return w->id;
}

// The caller keeps whatever the callbacks would have resumed or destroyed; an unknown id has no
// effect.
void Unschedule(std::uint64_t id) {
    auto& s = S();
    for (auto it = s.waiters.begin(); it != s.waiters.end(); ++it)
        if ((*it)->id == id) {
            (*it)->done = true;
            s.waiters.erase(it);
            return;
        }
}

std::size_t PendingWaits() { return S().waiters.size(); }

bool ScheduledAwaiter::await_ready() {
    if (spec_.kind == WaitKind::Until) {
        if (!spec_.until) throw NullReference("WaitUntil: empty predicate");
        return spec_.until();
    }
    return false;
}

// Capturing this works because the awaiter lives in the suspended coroutine's frame. The error is
// stored before resuming, for await_resume to rethrow inside the coroutine.
void ScheduledAwaiter::await_suspend(std::coroutine_handle<> h) {
    Schedule(
        spec_,
        [this, h](std::exception_ptr e) {
            error_ = e;
            h.resume();
        },
        [h] { h.destroy(); });
}

}  // namespace detail
}  // namespace Engine

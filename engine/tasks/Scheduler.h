#pragma once
// The main-loop wait queue behind task awaiters and routines.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "engine/core/Export.h"
#include "engine/tasks/WaitCondition.h"

namespace Engine::detail {

enum class WaitKind { NextFrame, EndOfFrame, Seconds, Realtime, Until, Condition };

struct WaitSpec {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0;
    std::function<bool()> until;
    WaitCondition* condition = nullptr;
    std::shared_ptr<WaitCondition> ownedCondition;
};

inline WaitSpec MakeSpec(WaitKind kind, double seconds = 0, std::function<bool()> until = {},
                         WaitCondition* condition = nullptr, std::shared_ptr<WaitCondition> owned = {}) {
    WaitSpec s;
    s.kind = kind;
    s.seconds = seconds;
    s.until = std::move(until);
    s.condition = condition;
    s.ownedCondition = std::move(owned);
    return s;
}

// Called once on the main thread when the wait is over; the argument carries an exception that a
// predicate or condition threw, or is null.
using Resume = std::function<void(std::exception_ptr)>;
// Called on Runtime::Reset for a wait that never ended (destroys a suspended coroutine).
using Cancel = std::function<void()>;

// All waits end in a later frame than the one they began in (or, for EndOfFrame, at the next
// end-of-frame point). Main thread only.
VORN_ENGINE_API std::uint64_t Schedule(WaitSpec spec, Resume resume, Cancel cancel);
VORN_ENGINE_API void Unschedule(std::uint64_t id);
VORN_ENGINE_API std::size_t PendingWaits();

// Awaiter for a scheduled wait; a WaitUntil predicate that already holds does not suspend.
class VORN_ENGINE_API ScheduledAwaiter {
public:
    explicit ScheduledAwaiter(WaitSpec spec) : spec_(std::move(spec)) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() {
        if (error_) std::rethrow_exception(error_);
    }
    const WaitSpec& Spec() const { return spec_; }

private:
    WaitSpec spec_;
    std::exception_ptr error_;
};

}  // namespace Engine::detail

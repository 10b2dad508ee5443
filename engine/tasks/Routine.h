#pragma once
#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

#include "engine/core/Export.h"
#include "engine/tasks/Awaiters.h"
#include "engine/tasks/Scheduler.h"
#include "engine/tasks/WaitCondition.h"

namespace Engine {

// A frame-stepped routine, started with Behaviour::StartRoutine (which runs it up to its first
// co_yield at once). It may co_yield:
//   nullptr or NextFrame()       -> continue in the next frame (Routines phase, after Update)
//   EndOfFrame()                 -> continue at the end of this frame
//   Delay(s) / DelayRealtime(s)  -> continue once that much scaled / real time has passed
//   WaitUntil(pred)              -> continue at once if pred holds, else in the first frame it does
//   WaitCondition& / shared_ptr  -> continue once KeepWaiting() is false (asked once per frame)
//   another Routine              -> run it to completion first (it starts at once), then continue
// An exception escaping a routine is logged and ends it (and the routines it was waiting in).
// A routine may not co_await.
class VORN_ENGINE_API Routine {
public:
    struct Instruction {
        detail::WaitSpec spec;
        std::coroutine_handle<> nested;  // a Routine's frame, owned once yielded
    };

    struct promise_type {
        Instruction next;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) {
            next = Instruction{detail::MakeSpec(detail::WaitKind::NextFrame), {}};
            return {};
        }
        std::suspend_always yield_value(const detail::ScheduledAwaiter& wait) {
            next = Instruction{wait.Spec(), {}};
            return {};
        }
        std::suspend_always yield_value(WaitCondition& condition) {
            next = Instruction{detail::MakeSpec(detail::WaitKind::Condition, 0, {}, &condition), {}};
            return {};
        }
        std::suspend_always yield_value(std::shared_ptr<WaitCondition> condition) {
            WaitCondition* raw = condition.get();
            next = Instruction{detail::MakeSpec(detail::WaitKind::Condition, 0, {}, raw, std::move(condition)), {}};
            return {};
        }
        std::suspend_always yield_value(Routine&& nested) {
            next = Instruction{detail::MakeSpec(detail::WaitKind::NextFrame), nested.Release()};
            return {};
        }
        template <typename U>
        void await_transform(U&&) = delete;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (h_) h_.destroy();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    // Hands the frame over to the caller.
    Handle Release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // Routines currently running (tests, diagnostics).
    static std::size_t RunningCount();

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

}  // namespace Engine

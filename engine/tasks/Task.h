#pragma once
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/core/Export.h"
#include "engine/tasks/Awaiters.h"
#include "engine/tasks/Scheduler.h"
#include "engine/tasks/WorkerPool.h"

namespace Engine {

// What becomes of exceptions nobody observed: a task that failed and was forgotten (Forget, or
// its last Task object dropped) before anyone awaited it or read its result.
class VORN_ENGINE_API Tasks {
public:
    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    // Returns the previous handler; an empty handler restores the default, which logs
    // "Unobserved task exception: <what>" as an error.
    static ExceptionHandler SetUnobservedExceptionHandler(ExceptionHandler handler);
    static void ReportUnobserved(std::exception_ptr e) noexcept;
};

template <typename T>
class Task;

namespace detail {

struct TaskStateBase {
    bool done = false;
    bool observed = false;
    std::exception_ptr error;
    std::coroutine_handle<> continuation;
    ~TaskStateBase() {
        if (error && !observed) Tasks::ReportUnobserved(error);
    }
};
template <typename T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

template <typename T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            std::shared_ptr<TaskState<T>> st = h.promise().state;
            st->done = true;
            std::coroutine_handle<> next = std::exchange(st->continuation, {});
            h.destroy();
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->error = std::current_exception(); }
    ~TaskPromiseBase() {
        // Destroyed while suspended (Runtime::Reset): whoever awaited it can never resume either.
        if (state && !state->done && state->continuation) std::exchange(state->continuation, {}).destroy();
    }
};

}  // namespace detail

// A coroutine that starts at once on the calling (main) thread and resumes on the main loop.
// Await it from another task (once), read it with Result(), or Forget() it.
template <typename T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::TaskPromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        template <typename U>
        void return_value(U&& v) {
            this->state->value.emplace(std::forward<U>(v));
        }
    };

    Task() = default;
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    // Throws std::logic_error while running; rethrows the task's exception.
    T& Result() {
        Check();
        return *state_->value;
    }
    void Forget() { state_.reset(); }

    auto operator co_await() {
        struct Awaiter {
            std::shared_ptr<detail::TaskState<T>> st;
            bool await_ready() const noexcept { return st->done; }
            void await_suspend(std::coroutine_handle<> h) { st->continuation = h; }
            T await_resume() {
                st->observed = true;
                if (st->error) std::rethrow_exception(st->error);
                return std::move(*st->value);
            }
        };
        if (!state_) throw std::logic_error("awaiting an empty Task");
        return Awaiter{state_};
    }

private:
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
    void Check() {
        if (!state_) throw std::logic_error("empty Task");
        if (!state_->done) throw std::logic_error("Task has not completed");
        state_->observed = true;
        if (state_->error) std::rethrow_exception(state_->error);
    }
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <>
class [[nodiscard]] Task<void> {
public:
    struct promise_type : detail::TaskPromiseBase<void> {
        Task get_return_object() { return Task(this->state); }
        void return_void() {}
    };

    Task() = default;
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    void Result() {
        if (!state_) throw std::logic_error("empty Task");
        if (!state_->done) throw std::logic_error("Task has not completed");
        state_->observed = true;
        if (state_->error) std::rethrow_exception(state_->error);
    }
    void Forget() { state_.reset(); }

    auto operator co_await() {
        struct Awaiter {
            std::shared_ptr<detail::TaskState<void>> st;
            bool await_ready() const noexcept { return st->done; }
            void await_suspend(std::coroutine_handle<> h) { st->continuation = h; }
            void await_resume() {
                st->observed = true;
                if (st->error) std::rethrow_exception(st->error);
            }
        };
        if (!state_) throw std::logic_error("awaiting an empty Task");
        return Awaiter{state_};
    }

private:
    explicit Task(std::shared_ptr<detail::TaskState<void>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<void>> state_;
};

namespace detail {

template <typename R>
class WorkerAwaiter {
    struct State {
        std::atomic<bool> done{false};
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };

public:
    explicit WorkerAwaiter(std::function<R()> fn) : fn_(std::move(fn)), st_(std::make_shared<State>()) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto st = st_;
        WorkerPool::Shared().Submit([st, fn = std::move(fn_)] {
            try {
                if constexpr (std::is_void_v<R>)
                    fn();
                else
                    st->value.emplace(fn());
            } catch (...) {
                st->error = std::current_exception();
            }
            st->done.store(true, std::memory_order_release);
        });
        WaitSpec spec;
        spec.kind = WaitKind::Until;
        spec.until = [st] { return st->done.load(std::memory_order_acquire); };
        Schedule(std::move(spec), [h](std::exception_ptr) { h.resume(); }, [h] { h.destroy(); });
    }
    R await_resume() {
        if (st_->error) std::rethrow_exception(st_->error);
        if constexpr (!std::is_void_v<R>) return std::move(*st_->value);
    }

private:
    std::function<R()> fn_;
    std::shared_ptr<State> st_;
};

}  // namespace detail

// Runs fn on the shared worker pool; the awaiting task resumes on the main loop (the Routines
// phase of the frame after fn finished) with fn's result, or rethrows fn's exception.
// GCC 12 destroys a lambda written inside a co_await operand twice: when fn owns anything, make
// the awaiter a named variable first (auto job = RunOnWorker(...); co_await job;); the same holds
// for a WaitUntil predicate.
template <typename F>
auto RunOnWorker(F fn) {
    using R = std::invoke_result_t<F&>;
    auto shared = std::make_shared<F>(std::move(fn));
    return detail::WorkerAwaiter<R>(std::function<R()>([shared]() -> R { return (*shared)(); }));
}

}  // namespace Engine

/*
 * Runs index ranges in parallel on one shared oneTBB arena and gives out handles that own
 * scheduled jobs. CurrentArena creates the arena on first use and again after SetWorkerCount has
 * dropped it. A scheduled job keeps its own reference to the arena, and JobHandle::Complete waits
 * inside that same arena; destruction and move assignment wait through Complete too. Under
 * ThreadSanitizer, RunPlain replaces oneTBB.
 */
#include "engine/gfx/Jobs.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include "engine/core/Log.h"

// libtbb is not built with ThreadSanitizer, so TSan cannot see the ordering its scheduler gives;
// under TSan the same jobs run on plain threads (same chunks, same results) that it can check.
#if defined(__SANITIZE_THREAD__)
#define VORN_PLAIN_JOB_THREADS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_PLAIN_JOB_THREADS 1
#endif
#endif

namespace Engine::Gfx {

namespace {

#ifdef VORN_PLAIN_JOB_THREADS
// Runs rangeBody over chunks of `grain` on up to `threads` threads; rethrows the first exception.
void RunPlain(int begin, int end, int grain, unsigned threads, const std::function<void(int, int)>& rangeBody) {
    // Rounds up, in 64 bits so that the sum cannot overflow: 0 to 10 with grain 4 gives 13 / 4 = 3
    // chunks, namely 0-4, 4-8 and 8-10.
    const long long chunks = (static_cast<long long>(end) - begin + grain - 1) / grain;
    std::atomic<long long> next{0};
    std::mutex errorMutex;
    std::exception_ptr error;
    auto worker = [&] {
        for (;;) {
            // The atomic counter gives each chunk to exactly one thread.
            long long c = next.fetch_add(1);
            if (c >= chunks) return;
            int b = static_cast<int>(begin + c * grain);
            int e = static_cast<int>(std::min<long long>(end, b + static_cast<long long>(grain)));
            // An exception leaving a std::thread would end the process, so it is stored. The
            // remaining chunks still run.
            try {
                rangeBody(b, e);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
            }
        }
    };
    unsigned n = static_cast<unsigned>(std::min<long long>(threads, chunks));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too.
    for (unsigned i = 1; i < n; ++i) pool.emplace_back(worker);
    worker();
    // The workers use this function's locals, so all must end before it returns; after the joins,
    // error can be read without the lock.
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}
#endif

// The mutex guards both fields. Zero threads means no count chosen yet, and a null arena means the
// next job creates one.
struct Arena {
    std::mutex mutex;
    unsigned threads = 0;
    std::shared_ptr<oneapi::tbb::task_arena> arena;
};

Arena& TheArena() {
    static Arena a;
    return a;
}

// hardware_concurrency may return 0 when the count is unknown.
unsigned DefaultThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::shared_ptr<oneapi::tbb::task_arena> CurrentArena() {
    Arena& a = TheArena();
    std::lock_guard lock(a.mutex);
    if (!a.arena) {
        if (a.threads == 0) a.threads = DefaultThreads();
        a.arena = std::make_shared<oneapi::tbb::task_arena>(static_cast<int>(a.threads));
    }
    return a.arena;
}

}  // namespace

struct JobState {
    // Declared before group so that it is destroyed after it.
    std::shared_ptr<oneapi::tbb::task_arena> arena;
    oneapi::tbb::task_group group;
    std::mutex mutex;
    bool completed = false;
#ifdef VORN_PLAIN_JOB_THREADS
    std::thread thread;
    std::exception_ptr error;
#endif
};

unsigned JobSystem::WorkerCount() {
    Arena& a = TheArena();
    std::lock_guard lock(a.mutex);
    return a.threads == 0 ? DefaultThreads() : a.threads;
}

void JobSystem::SetWorkerCount(unsigned threads) {
    Arena& a = TheArena();
    std::lock_guard lock(a.mutex);
    a.threads = threads == 0 ? DefaultThreads() : threads;
    a.arena.reset();  // jobs still holding the old arena keep it alive until they finish
}

void JobSystem::ParallelFor(int begin, int end, int grain, const std::function<void(int, int)>& rangeBody) {
    if (end <= begin) return;
    if (grain < 1) grain = 1;
#ifdef VORN_PLAIN_JOB_THREADS
    RunPlain(begin, end, grain, WorkerCount(), rangeBody);
    return;
#endif
    // This reference keeps the arena alive for the whole call, even if the shared one is replaced.
    auto arena = CurrentArena();
    arena->execute([&] {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(begin, end, static_cast<size_t>(grain)),
            [&](const oneapi::tbb::blocked_range<int>& r) { rangeBody(r.begin(), r.end()); },
            oneapi::tbb::simple_partitioner());
    });
}

JobHandle JobSystem::ScheduleParallelFor(int length, int batchSize, std::function<void(int)> body) {
    if (length < 0) throw std::invalid_argument("ScheduleParallelFor: negative length");
    auto state = std::make_shared<JobState>();
    int grain = std::max(batchSize, 1);
#ifdef VORN_PLAIN_JOB_THREADS
    // Captures a raw pointer because a shared one would make the state own itself through its
    // thread. The handle joins the thread before it releases the state.
    state->thread = std::thread([raw = state.get(), length, grain, threads = WorkerCount(), body = std::move(body)] {
        try {
            RunPlain(0, length, grain, threads, [&](int b, int e) {
                for (int i = b; i < e; ++i) body(i);
            });
        } catch (...) {
            raw->error = std::current_exception();
        }
    });
    return JobHandle(std::move(state));
#endif
    state->arena = CurrentArena();
    // The group's task is started inside the arena so that its thread count applies. The task owns
    // `body`, since this function returns before the work is done.
    state->arena->execute([&] {
        state->group.run([length, grain, body = std::move(body)] {
            if (length == 0) return;
            oneapi::tbb::parallel_for(
                oneapi::tbb::blocked_range<int>(0, length, static_cast<size_t>(grain)),
                [&](const oneapi::tbb::blocked_range<int>& r) {
                    for (int i = r.begin(); i != r.end(); ++i) body(i);
                },
                oneapi::tbb::simple_partitioner());
        });
    });
    return JobHandle(std::move(state));
}

JobHandle& JobHandle::operator=(JobHandle&& other) noexcept {
    if (this != &other) {
        // Takes over the old job so that it is waited for before this returns. Its exceptions are
        // logged by the destructor, which keeps the noexcept promise.
        JobHandle previous(std::move(*this));  // completed when it goes out of scope
        state_ = std::move(other.state_);
    }
    return *this;
}

JobHandle::~JobHandle() {
    if (!state_) return;
    // Nothing may escape a destructor, so a job's exception ends in the log.
    try {
        Complete();
    } catch (const std::exception& e) {
        Log::Error(std::string("job failed: ") + e.what());
    } catch (...) {
        Log::Error("job failed");
    }
}

void JobHandle::Complete() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (state_->completed) return;
    // Set before waiting, so that a job that throws counts as collected: the destructor's own
    // Complete then returns at once and logs nothing.
    state_->completed = true;
#ifdef VORN_PLAIN_JOB_THREADS
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->error) std::rethrow_exception(state_->error);
    return;
#endif
    state_->arena->execute([&] { state_->group.wait(); });
}

// True once Complete has been called, or for an empty handle; bodies that have merely finished do
// not change it.
bool JobHandle::IsCompleted() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->completed;
}

}  // namespace Engine::Gfx

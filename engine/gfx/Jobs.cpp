#include "engine/gfx/Jobs.h"

#include <algorithm>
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

namespace Engine::Gfx {

namespace {

struct Arena {
    std::mutex mutex;
    unsigned threads = 0;
    std::shared_ptr<oneapi::tbb::task_arena> arena;
};

Arena& TheArena() {
    static Arena a;
    return a;
}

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
    std::shared_ptr<oneapi::tbb::task_arena> arena;
    oneapi::tbb::task_group group;
    std::mutex mutex;
    bool completed = false;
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
    state->arena = CurrentArena();
    int grain = std::max(batchSize, 1);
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
        JobHandle previous(std::move(*this));  // completed when it goes out of scope
        state_ = std::move(other.state_);
    }
    return *this;
}

JobHandle::~JobHandle() {
    if (!state_) return;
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
    state_->completed = true;
    state_->arena->execute([&] { state_->group.wait(); });
}

bool JobHandle::IsCompleted() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->completed;
}

}  // namespace Engine::Gfx

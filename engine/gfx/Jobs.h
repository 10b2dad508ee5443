#pragma once
#include <functional>
#include <memory>

#include "engine/core/Export.h"

namespace Engine::Gfx {

struct JobState;

// A scheduled parallel-for job. Complete waits for it and rethrows the first exception a body
// threw; later calls return at once. Destroying an incomplete handle waits too (the job reads the
// caller's arrays), logging an exception nobody collected.
class VORN_ENGINE_API JobHandle {
public:
    JobHandle() = default;
    explicit JobHandle(std::shared_ptr<JobState> state) : state_(std::move(state)) {}
    JobHandle(JobHandle&&) noexcept = default;
    JobHandle& operator=(JobHandle&& other) noexcept;
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;
    ~JobHandle();

    void Complete();
    bool IsCompleted() const;

private:
    std::shared_ptr<JobState> state_;
};

// Parallel-for jobs over plain arrays, run on oneTBB worker threads. Every job runs in one arena
// whose thread count SetWorkerCount chooses (0: one per processor), so tests can compare 1 thread
// with many. Bodies must write only what their own indices own.
class VORN_ENGINE_API JobSystem {
public:
    static unsigned WorkerCount();
    // Not while jobs run.
    static void SetWorkerCount(unsigned threads);

    // Runs body(i) for every i in [0, length), in batches of batchSize indices; returns at once.
    static JobHandle ScheduleParallelFor(int length, int batchSize, std::function<void(int)> body);

    // Runs rangeBody(begin, end) over sub-ranges of [begin, end) of at most grain indices and
    // returns when all are done (rethrowing the first exception).
    static void ParallelFor(int begin, int end, int grain, const std::function<void(int, int)>& rangeBody);
};

}  // namespace Engine::Gfx

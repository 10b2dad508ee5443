#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Export.h"

namespace Engine {

// A fixed set of worker threads taking jobs in submission order. Shutdown (also the destructor)
// raises the cancellation flag, drops jobs not yet started, lets running ones finish and joins
// every thread; long jobs should poll CancellationRequested(). An exception a job lets through is
// logged.
class VORN_ENGINE_API WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Throws std::runtime_error after Shutdown.
    void Submit(std::function<void()> job);
    void Shutdown();
    bool CancellationRequested() const { return cancelled_.load(std::memory_order_acquire); }
    unsigned ThreadCount() const { return static_cast<unsigned>(threads_.size()); }
    bool IsWorkerThread() const;

    // The engine's pool (RunOnWorker): between 2 and 8 threads by processor count; joined at exit.
    static WorkerPool& Shared();

private:
    void Run();

    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<bool> cancelled_{false};
    bool stopping_ = false;
};

}  // namespace Engine

#include "engine/tasks/WorkerPool.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"

namespace Engine {

WorkerPool::WorkerPool(unsigned threads) {
    threads = std::max(threads, 1u);
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() { Shutdown(); }

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) throw std::runtime_error("WorkerPool: submit after shutdown");
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::Shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        cancelled_.store(true, std::memory_order_release);
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.clear();
}

bool WorkerPool::IsWorkerThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& t : threads_)
        if (t.get_id() == std::this_thread::get_id()) return true;
    return false;
}

void WorkerPool::Run() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("worker job threw: ") + e.what());
        } catch (...) {
            Log::Error("worker job threw");
        }
    }
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    return pool;
}

}  // namespace Engine

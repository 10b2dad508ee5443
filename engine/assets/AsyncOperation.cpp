#include "engine/assets/AsyncOperation.h"

#include <chrono>
#include <exception>
#include <utility>

#include "engine/core/Log.h"

namespace Engine::Assets {

namespace {
std::vector<std::shared_ptr<AsyncOperation>>& Queue() {
    static std::vector<std::shared_ptr<AsyncOperation>> q;
    return q;
}
}  // namespace

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::AddCompleted(Callback callback) {
    if (!callback) return;
    if (IsDone()) {
        callback(*this);
        return;
    }
    callbacks_.push_back(std::move(callback));
}

void AsyncOperation::Finish(bool succeeded, std::string error) {
    if (IsDone()) return;
    status_ = succeeded ? OperationStatus::Succeed : OperationStatus::Failed;
    error_ = std::move(error);
    progress_ = 1;
    RunCallbacks();
}

void AsyncOperation::RunCallbacks() {
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : callbacks) {
        try {
            cb(*this);
        } catch (const std::exception& e) {
            Log::Error(std::string("package operation callback threw: ") + e.what());
        }
    }
}

void AsyncOperation::Start(const std::shared_ptr<AsyncOperation>& operation) {
    if (operation && !operation->IsDone()) Queue().push_back(operation);
}

void AsyncOperation::UpdateAll(double timeSliceMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double, std::milli>(timeSliceMs);
    // Operations started by a step or callback wait for the next frame.
    auto ops = Queue();
    bool first = true;
    for (auto& op : ops) {
        if (!first && Clock::now() >= deadline) break;
        first = false;
        if (op->IsDone()) continue;
        try {
            op->Step();
        } catch (const std::exception& e) {
            op->Finish(false, e.what());
        }
    }
    auto& q = Queue();
    std::erase_if(q, [](const std::shared_ptr<AsyncOperation>& op) { return op->IsDone(); });
}

void AsyncOperation::ClearAll() {
    auto ops = std::move(Queue());
    Queue().clear();
    for (auto& op : ops) op->Abort();
}

size_t AsyncOperation::QueuedCount() { return Queue().size(); }

namespace Detail {
void StepOperation::Step() {
    if (onStep) onStep(*this);
    else Finish(true);
}
void StepOperation::Abort() {
    if (onAbort) onAbort();
}
}  // namespace Detail

}  // namespace Engine::Assets

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/PackageTypes.h"
#include "engine/core/Export.h"
#include "engine/tasks/WaitCondition.h"

namespace Engine::Assets {

// A package operation, stepped on the main thread by the package manager's per-frame update
// within the manager's operation time slice. Wait on it with co_yield / WaitFor (it is a wait
// condition), poll IsDone, or add a completion callback (run on the main thread).
class VORN_ENGINE_API AsyncOperation : public WaitCondition, public std::enable_shared_from_this<AsyncOperation> {
public:
    using Callback = std::function<void(AsyncOperation&)>;
    ~AsyncOperation() override;

    OperationStatus Status() const { return status_; }
    const std::string& Error() const { return error_; }
    float Progress() const { return progress_; }
    bool IsDone() const { return status_ != OperationStatus::None; }
    bool KeepWaiting() override { return !IsDone(); }

    // Runs when the operation is done; at once when it already is.
    void AddCompleted(Callback callback);

    // Queues the operation for stepping (the manager's update). Done operations are not queued.
    static void Start(const std::shared_ptr<AsyncOperation>& operation);
    // Steps every queued operation until the time slice (ms) is used up; each frame at least one
    // step runs. Main thread.
    static void UpdateAll(double timeSliceMs);
    // Drops every queued operation without finishing it (the package manager's destruction).
    static void ClearAll();
    static size_t QueuedCount();

protected:
    AsyncOperation() = default;
    // One step; call Finish when done.
    virtual void Step() = 0;
    // Called once when the operation is dropped unfinished or aborted: stop worker jobs.
    virtual void Abort() {}
    void Finish(bool succeeded, std::string error = {});
    void SetProgress(float p) { progress_ = p; }

private:
    void RunCallbacks();
    OperationStatus status_ = OperationStatus::None;
    std::string error_;
    float progress_ = 0;
    std::vector<Callback> callbacks_;
};

namespace Detail {
// An operation whose steps are given as functions (the package's own operations).
class VORN_ENGINE_API StepOperation : public AsyncOperation {
public:
    std::function<void(StepOperation&)> onStep;
    std::function<void()> onAbort;
    using AsyncOperation::Finish;
    using AsyncOperation::SetProgress;

protected:
    void Step() override;
    void Abort() override;
};
}  // namespace Detail

}  // namespace Engine::Assets

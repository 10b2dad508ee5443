/*
 * Runs coroutines owned by a Behaviour, each run being a stack of nested routine frames.
 * StartRoutine registers a run and steps it at once; Step resumes the innermost frame until it
 * yields a wait, hands that wait to detail::Schedule, and ResumeRun later finds the run again by
 * id. Ending, failing and stopping all lead to Finish, which frees the frames and unregisters the
 * run. The shared state has no lock, so everything here belongs on the main thread.
 */
#include "engine/tasks/Routine.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ExceptionMessage.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {

struct Run {
    std::uint64_t id = 0;
    std::uint64_t owner = 0;
    std::string ownerName;
    // Owned frames, outermost first; only back() is ever resumed.
    std::vector<Routine::Handle> stack;
    // The pending wait in the scheduler, 0 while there is none.
    std::uint64_t waitId = 0;
    // True while Step is on the call stack; StopRoutine then only sets stopped and leaves the
    // cleanup to Step.
    bool running = false;
    bool stopped = false;
};

struct State {
    std::uint64_t nextId = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<Run>> runs;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> byOwner;
};

State& S() {
    static State* s = new State;
    return *s;
}

// Destroys the frames innermost first, since a nested routine may refer to locals of the one that
// yielded it. Callers hold their own shared_ptr, as the erase drops the one in the map.
void Finish(const std::shared_ptr<Run>& run) {
    auto& s = S();
    if (run->waitId) detail::Unschedule(std::exchange(run->waitId, 0));
    while (!run->stack.empty()) {
        run->stack.back().destroy();
        run->stack.pop_back();
    }
    s.runs.erase(run->id);
    auto it = s.byOwner.find(run->owner);
    if (it != s.byOwner.end()) {
        std::erase(it->second, run->id);
        if (it->second.empty()) s.byOwner.erase(it);
    }
}

void EnsureResetHook() {
    static std::once_flag once;
    std::call_once(once, [] {
        Runtime::AddResetHook([] {
            auto& s = S();
            // Copied first, because Finish erases from runs.
            std::vector<std::shared_ptr<Run>> all;
            for (auto& [id, r] : s.runs) all.push_back(r);
            for (auto& r : all) {
                r->stopped = true;
                r->waitId = 0;  // the wait queue is cleared by its own reset
                Finish(r);
            }
        });
    });
}

void Step(const std::shared_ptr<Run>& run);

void ResumeRun(std::uint64_t id, std::exception_ptr error) {
    auto& s = S();
    auto it = s.runs.find(id);
    if (it == s.runs.end()) return;
    std::shared_ptr<Run> run = it->second;
    run->waitId = 0;
    if (error) {
        Log::Error("Routine on '" + run->ownerName + "' failed while waiting: " + ExceptionMessage(error));
        Finish(run);
        return;
    }
    Step(run);
}

void Step(const std::shared_ptr<Run>& run) {
    run->running = true;
    while (!run->stopped) {
        Routine::Handle h = run->stack.back();
        h.resume();
        // The routine may have stopped its own run during resume(); nothing it yielded counts
        // then.
        if (run->stopped) break;
        auto& p = h.promise();
        // Tested before done(), because an escaped exception also brings the frame to its final
        // suspend point.
        if (p.error) {
            Log::Error("Routine on '" + run->ownerName + "' threw: " + ExceptionMessage(p.error));
            run->stopped = true;
            break;
        }
        // With the stack [A, B], the end of B pops it and A resumes in the same pass; the end of A
        // empties the stack and ends the run.
        if (h.done()) {
            h.destroy();
            run->stack.pop_back();
            if (run->stack.empty()) {
                run->stopped = true;
                break;
            }
            continue;  // the enclosing routine goes on at once
        }
        Routine::Instruction ins = std::move(p.next);
        p.next = {};
        if (ins.nested) {
            run->stack.push_back(Routine::Handle::from_address(ins.nested.address()));
            continue;
        }
        // Tested here because the scheduler first asks in a later frame; a predicate that already
        // holds costs no frame.
        if (ins.spec.kind == detail::WaitKind::Until) {
            bool now = false;
            try {
                now = ins.spec.until && ins.spec.until();
            } catch (...) {
                Log::Error("Routine on '" + run->ownerName + "' failed while waiting: " +
                           ExceptionMessage(std::current_exception()));
                run->stopped = true;
                break;
            }
            if (now) continue;
        }
        std::uint64_t id = run->id;
        // The callback captures the id, not the run, so a run that has ended is simply not found.
        // No cancel callback is needed, as the reset hook above frees the frames.
        run->waitId = detail::Schedule(
            std::move(ins.spec), [id](std::exception_ptr e) { ResumeRun(id, e); }, nullptr);
        run->running = false;
        return;
    }
    run->running = false;
    Finish(run);
}

}  // namespace

std::size_t Routine::RunningCount() { return S().runs.size(); }

std::uint64_t Behaviour::StartRoutine(Routine routine) {
    if (!routine.valid()) return 0;
    if (!gameObject() || !gameObject()->activeInHierarchy()) {
        Log::Error("StartRoutine: '" + GetName() + "' is inactive; the routine does not start");
        return 0;
    }
    EnsureResetHook();
    auto& s = S();
    auto run = std::make_shared<Run>();
    run->id = s.nextId++;
    run->owner = InstanceId();
    run->ownerName = GetName();
    run->stack.push_back(routine.Release());
    s.runs.emplace(run->id, run);
    s.byOwner[run->owner].push_back(run->id);
    std::uint64_t id = run->id;
    // May already finish the run; the id returned then matches nothing and StopRoutine ignores it.
    Step(run);
    return id;
}

void Behaviour::StopRoutine(std::uint64_t id) {
    auto& s = S();
    auto it = s.runs.find(id);
    if (it == s.runs.end() || it->second->owner != InstanceId()) return;
    std::shared_ptr<Run> run = it->second;
    run->stopped = true;
    if (!run->running) Finish(run);
}

void Behaviour::StopAllRoutines() {
    auto& s = S();
    auto it = s.byOwner.find(InstanceId());
    if (it == s.byOwner.end()) return;
    // Iterates over a copy, since Finish removes ids from this vector and may erase the map entry.
    for (std::uint64_t id : std::vector<std::uint64_t>(it->second)) StopRoutine(id);
}

}  // namespace Engine

#pragma once
#include <functional>
#include <memory>

#include "engine/tasks/Scheduler.h"

namespace Engine {

// co_await in a Task, or co_yield in a Routine. All of them resume on the main thread.

// The next frame, in the Routines phase (after Update).
inline detail::ScheduledAwaiter NextFrame() { return detail::ScheduledAwaiter(detail::MakeSpec(detail::WaitKind::NextFrame)); }
// The end of this frame (after OnGUI), or of the next one when called at or after that point.
inline detail::ScheduledAwaiter EndOfFrame() { return detail::ScheduledAwaiter(detail::MakeSpec(detail::WaitKind::EndOfFrame)); }
// Scaled frame time (Time::TimeSinceStart), checked once per frame from the next frame on.
// NaN counts as 0.
inline detail::ScheduledAwaiter Delay(double seconds) {
    return detail::ScheduledAwaiter(detail::MakeSpec(detail::WaitKind::Seconds, seconds));
}
// Real time (Time::RealtimeSinceStartup), checked once per frame from the next frame on.
inline detail::ScheduledAwaiter DelayRealtime(double seconds) {
    return detail::ScheduledAwaiter(detail::MakeSpec(detail::WaitKind::Realtime, seconds));
}
// Checked at once, then once per frame; an exception from the predicate ends the wait with it.
inline detail::ScheduledAwaiter WaitUntil(std::function<bool()> predicate) {
    return detail::ScheduledAwaiter(detail::MakeSpec(detail::WaitKind::Until, 0, std::move(predicate)));
}
// Until condition.KeepWaiting() is false (asked once per frame from the next frame on). The caller
// keeps the condition alive for the wait; the shared form keeps it itself.
inline detail::ScheduledAwaiter WaitFor(WaitCondition& condition) {
    return detail::ScheduledAwaiter(detail::MakeSpec(detail::WaitKind::Condition, 0, {}, &condition));
}
inline detail::ScheduledAwaiter WaitFor(std::shared_ptr<WaitCondition> condition) {
    WaitCondition* raw = condition.get();
    return detail::ScheduledAwaiter(detail::MakeSpec(detail::WaitKind::Condition, 0, {}, raw, std::move(condition)));
}

}  // namespace Engine

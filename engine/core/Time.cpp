/*
 * Turns clock readings into the frame's scaled and unscaled times. BeginFrame reads the clock once
 * and fixes the values for the whole frame, and EndFrame advances the counter.
 */
#include "engine/core/Time.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include "engine/core/TestAccess.h"

namespace Engine {
namespace {

struct TimeState {
    std::atomic<int> frame{0};
    double time = 0, delta = 0, unscaled = 0, unscaledDelta = 0, scale = 1;
    // Negative means that no frame has begun yet.
    double lastReal = -1;
    double origin = -1;
    Time::Clock clock;
    std::mutex clockMutex;
};

TimeState& S() {
    static TimeState s;
    return s;
}

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Gives seconds since the first reading, which sets the origin: clock values 100 and 100.5 give 0
// and 0.5. The clock runs under the mutex, so it must not ask for RealtimeSinceStartup itself.
double ReadClock() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.clockMutex);
    double now = s.clock ? s.clock() : SteadySeconds();
    if (s.origin < 0) s.origin = now;
    return now - s.origin;
}

void ReplaceClock(Time::Clock clock) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.clockMutex);
    s.clock = std::move(clock);
    // The next reading starts from 0 again, so values of two clocks are never subtracted from each
    // other.
    s.origin = -1;
}

}  // namespace

void TestAccess::SetClock(Time::Clock clock) { ReplaceClock(std::move(clock)); }

int Time::FrameCount() { return S().frame.load(std::memory_order_relaxed); }
double Time::TimeSinceStart() { return S().time; }
double Time::DeltaTime() { return S().delta; }
double Time::UnscaledTime() { return S().unscaled; }
double Time::UnscaledDeltaTime() { return S().unscaledDelta; }
double Time::RealtimeSinceStartup() { return ReadClock(); }
double Time::TimeScale() { return S().scale; }
// Takes effect at the next BeginFrame; the current DeltaTime stays as it is.
void Time::SetTimeScale(double scale) { S().scale = scale < 0 ? 0 : scale; }


void Time::BeginFrame() {
    auto& s = S();
    double now = ReadClock();
    double d = s.lastReal < 0 ? 0 : now - s.lastReal;
    // Replacing the clock restarts its readings at 0 while lastReal keeps the old one, so the
    // difference can be negative; time then stands still for a frame.
    if (d < 0) d = 0;
    s.lastReal = now;
    s.unscaledDelta = d;
    s.unscaled += d;
    // With a scale of 0.5, a step of 0.1 s adds 0.1 to the unscaled time and 0.05 to the scaled
    // one.
    s.delta = d * s.scale;
    s.time += s.delta;
}

void Time::EndFrame() { S().frame.fetch_add(1, std::memory_order_relaxed); }
void Time::SetFrameCount(int frame) { S().frame.store(frame, std::memory_order_relaxed); }

void Time::Reset() {
    auto& s = S();
    s.frame = 0;
    s.time = s.delta = s.unscaled = s.unscaledDelta = 0;
    s.scale = 1;
    s.lastReal = -1;
    ReplaceClock({});
}

}  // namespace Engine

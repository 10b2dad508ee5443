/*
 * Reads the battery through Java calls and keeps what needs reading only once in a single optional
 * state. Each reading first runs EnsureInitialised, which fills that state if it is empty; voltage
 * and capacity then return stored figures, while electricity asks the stored manager anew.
 */
#include "stage/Power.h"

#include <cmath>
#include <limits>
#include <optional>

#include "engine/java/Interop.h"
#include "engine/java/Player.h"
#include "stage/TruncateSaturated.h"

namespace {

namespace J = Engine::Java;

// Battery manager integer properties.
constexpr std::int32_t kChargeCounter = 1;
constexpr std::int32_t kCurrentNow = 2;
constexpr std::int32_t kCapacityPercent = 4;

struct PowerState {
    std::int32_t PARAM_BATTERY = kCurrentNow;
    J::Object manager;
    float voltage = 0;
    std::int32_t capacity = 0;
};

std::optional<PowerState>& State() {
    static std::optional<PowerState> state;
    return state;
}

}  // namespace

// 4500 is returned as it is, while 4500000 is divided and also gives 4500.
float Power::ToMA(float maOrua) { return maOrua < 10000 ? maOrua : maOrua / 1000; }

void Power::EnsureInitialised() {
    if (State()) return;
    PowerState s;
    s.PARAM_BATTERY = kCurrentNow;
    const J::Object activity = J::CurrentActivity();
    s.manager = J::CallObject(activity, "getSystemService", "java.lang.Object", "batterymanager");
    const float charge = ToMA(static_cast<float>(J::CallInt(s.manager, "getIntProperty", kChargeCounter)));
    const std::int32_t percent = J::CallInt(s.manager, "getIntProperty", kCapacityPercent);
    // A counter of 3000000 at 75 percent becomes 3000 / 0.75 = 4000.
    s.capacity = StageDetail::TruncateSaturated(charge / (static_cast<float>(percent) / 100));
    const J::Object filter =
        J::NewObject(J::FindClass("android.content.IntentFilter"), "android.intent.action.BATTERY_CHANGED");
    // With a null receiver Android registers nothing and just returns the current sticky intent,
    // so there is nothing to unregister later.
    const J::Object intent = J::CallObject(activity, "registerReceiver", "android.content.Intent",
                                           J::Value::Null("android.content.BroadcastReceiver"), filter);
    // The extra is in millivolts, so 3850 becomes 3.85.
    if (intent) s.voltage = static_cast<float>(J::CallInt(intent, "getIntExtra", "voltage", std::int32_t{0})) / 1000;
    // Stored last, so an exception from a call above leaves the state empty.
    State() = std::move(s);
}

float Power::voltage() {
    EnsureInitialised();
    return State()->voltage;
}

std::int32_t Power::capacity() {
    EnsureInitialised();
    return State()->capacity;
}

float Power::electricity() {
    EnsureInitialised();
    const PowerState& s = *State();
    return ToMA(static_cast<float>(J::CallInt(s.manager, "getIntProperty", s.PARAM_BATTERY)));
}

void Power::Reset() { State().reset(); }

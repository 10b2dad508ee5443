#include "stage/PowerChecker.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/java/Interop.h"
#include "engine/ui/GUI.h"
#include "framework/TextForm.h"
#include "stage/Power.h"
#include "stage/TruncateSaturated.h"

namespace {

// Fixed with two decimals, halves away from zero (the value's exact digits decide).
std::string Fixed2(float value) {
    if (!std::isfinite(value)) return VornSys::Base::FloatText(value);
    double d = value;
    const double scaled = d * 100;  // exact: a float's 24 bits times 100 fit a double
    if (scaled - std::floor(scaled) == 0.5) d = std::nextafter(d, d > 0 ? HUGE_VAL : -HUGE_VAL);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

}  // namespace

// Without a Java backend every reading fails the same way, each frame: the first failure goes on
// to the engine's log, the rest are known already.
template <typename F>
void PowerChecker::ReportingMissingBackendOnce(F&& read) {
    try {
        read();
    } catch (const Engine::Java::NoBackendError&) {
        if (missingBackendReported_) return;
        missingBackendReported_ = true;
        throw;
    }
}

void PowerChecker::Update() {
    ReportingMissingBackendOnce([this] {
        const float now = static_cast<float>(Engine::Time::TimeSinceStart());
        if (now - t > 1) {
            t = now;
            e = Power::electricity();
        }
    });
}

void PowerChecker::OnGUI() { ReportingMissingBackendOnce([this] { DrawLabels(); }); }

void PowerChecker::DrawLabels() {
    using VornSys::Base::ToText;
    const std::int32_t capacity = Power::capacity();
    const float voltage = Power::voltage();
    Engine::UI::GUILayout::Label("<size=80>电池总容量" + ToText(capacity) + "毫安,电压" + ToText(voltage) + "伏</size>");
    Engine::UI::GUILayout::Label("<size=80>实时电流" + ToText(e) + "毫安,实时功率" + ToText(StageDetail::TruncateSaturated(e * voltage)) +
                                 ",满电量能玩" + Fixed2(static_cast<float>(capacity) / e) + "小时</size>");
}

VORN_REGISTER_COMPONENT(PowerChecker, "PowerChecker")

/*
 * Turns a number into whole-number text for two label components, which share RoundedText and
 * differ in the added percent sign. Start must have found the Text before textUpdate can write to
 * it.
 */
#include "stage/ProgressToText.h"

#include <charconv>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "framework/TextForm.h"
#include "stage/ProgressToTextPercentage.h"

std::string ProgressToText::RoundedText(float value) {
    if (!std::isfinite(value)) return VornSys::Base::FloatText(value);
    // Banker's rounding done by hand, so it does not hang on the floating-point rounding mode.
    double v = value;
    double r = std::floor(v);
    double frac = v - r;
    // r is the floor, also for negatives: 2.5 has the even r = 2 and stays there, 3.5 goes up to
    // 4, and -2.5 has r = -3 and goes up to -2.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0)) r += 1;
    if (r == 0) r = 0;  // no "-0"
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 0);
    return std::string(buf, res.ptr);
}

void ProgressToText::Start() { percentageText = GetComponent<Engine::UI::Text>(); }

void ProgressToText::textUpdate(float value) { percentageText->SetText(RoundedText(value)); }

void ProgressToTextPercentage::Start() { percentageText = GetComponent<Engine::UI::Text>(); }

void ProgressToTextPercentage::textUpdate(float value) {
    percentageText->SetText(ProgressToText::RoundedText(value) + "%");
}

VORN_REGISTER_COMPONENT(ProgressToText, "ProgressToText")
VORN_REGISTER_COMPONENT(ProgressToTextPercentage, "ProgressToTextPercentage")

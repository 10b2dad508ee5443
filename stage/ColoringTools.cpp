#include "stage/ColoringTools.h"

#include "engine/core/ComponentRegistry.h"

void ColoringTools::SetTargetHSV(float h, float s, float v) { ChangeHSV(Engine::Gfx::Color(h, s, v, 1), mask); }

void ColoringTools::ChangeHSV(Engine::Gfx::Color, std::int32_t) {}

void ColoringTools::CopyFrom(const Engine::Component& other) {
    Behaviour::CopyFrom(other);
    if (const auto* o = dynamic_cast<const ColoringTools*>(&other)) {
        targetMat = o->targetMat;
        mask = o->mask;
    }
}

VORN_REGISTER_COMPONENT(ColoringTools, "ColoringTools")

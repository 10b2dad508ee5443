/*
 * Packs hue, saturation and value into one colour for the virtual ChangeHSV, which does nothing at
 * this level.
 */
#include "stage/ColoringTools.h"

#include "engine/core/ComponentRegistry.h"

void ColoringTools::SetTargetHSV(float h, float s, float v) { ChangeHSV(Engine::Gfx::Color(h, s, v, 1), mask); }

void ColoringTools::ChangeHSV(Engine::Gfx::Color, std::int32_t) {}

VORN_REGISTER_COMPONENT(ColoringTools, "ColoringTools")

#pragma once
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Material.h"

// Base of the character recolouring components: the character material that receives the result
// and the region being edited. An HSV value travels as a colour whose r, g, b carry hue,
// saturation and value (all 0..1) and whose a is 1.
class VORN_SYS_API ColoringTools : public Engine::Behaviour {
public:
    Engine::Gfx::MaterialPtr targetMat;
    std::int32_t mask = 0;

    void SetColorMask(std::int32_t index) { mask = index; }
    // ChangeHSV with (h, s, v, 1) for the current region.
    void SetTargetHSV(float h, float s, float v);
    // Applies hsv to region `mask`; nothing here.
    virtual void ChangeHSV(Engine::Gfx::Color hsv, std::int32_t mask);

    VORN_COPIED_FIELDS(ColoringTools, Engine::Behaviour, targetMat, mask)
};

#pragma once
#include "stage/ColoringTools.h"

// Recolouring by the character's own shader: each region's HSV value goes into a vector property
// of targetMat, (hue, saturation, value, 1):
//   0 "_SkinColor", 1 "_Color1", 2 "_Color2", 3 "_Color3", 4 "_GradientColor0", 5 "_GradientColor1";
// other regions set nothing. On wake the component sets "_IsColoring" to 1, so targetMat must be
// set before the object first becomes active (Engine::NullReference otherwise).
class VORN_SYS_API ColoringMaterial : public ColoringTools {
public:
    // "_Gradient" of targetMat.
    void SetGradient(float gradient);
    void ChangeHSV(Engine::Gfx::Color hsv, std::int32_t mask) override;

protected:
    void Awake() override;
};

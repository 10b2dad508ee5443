#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/ui/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Rect.h"

namespace Engine::UI {

// Tints the graphic on its object with a linear gradient from color1 to color2 across the graphic's
// rectangle. rotation (degrees, counter-clockwise) turns the gradient's direction: 0 runs left to
// right, 90 bottom to top. Each vertex's colour is multiplied by the gradient at its place.
class VORN_ENGINE_API UIGradient : public Behaviour, public IMeshModifier {
public:
    Color color1() const { return color1_; }
    void SetColor1(Color c) { color1_ = c; }
    Color color2() const { return color2_; }
    void SetColor2(Color c) { color2_ = c; }
    float rotation() const { return rotation_; }
    void SetRotation(float degrees) { rotation_ = degrees; }

    // The gradient's colour at a point of the graphic's local rectangle.
    Color Evaluate(const Rect& rect, Vector2 localPoint) const;

    void ModifyMesh(const Graphic& graphic, std::vector<UIVertex>& vertices) const override;

    VORN_COPIED_FIELDS(UIGradient, Behaviour, color1_, color2_, rotation_)

private:
    Color color1_ = Color::white();
    Color color2_ = Color::white();
    float rotation_ = 0;
};

}  // namespace Engine::UI

/*
 * Multiplies vertex colours by a linear gradient, evaluated per vertex in the graphic's local
 * rectangle.
 */
#include "engine/ui/UIGradient.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

Color UIGradient::Evaluate(const Rect& rect, Vector2 p) const {
    double rad = std::isfinite(rotation_) ? static_cast<double>(rotation_) * 3.14159265358979323846 / 180.0 : 0.0;
    double dx = std::cos(rad), dy = std::sin(rad);
    // Project the rectangle's corners on the direction: the gradient spans their extent.
    double cx = rect.x + rect.width * 0.5, cy = rect.y + rect.height * 0.5;
    // Half the rectangle's extent along the direction. At rotation 0 and width 100 it is 50, so
    // the left edge gives t = 0, the centre 0.5 and the right edge 1.
    double half = (std::fabs(dx) * rect.width + std::fabs(dy) * rect.height) * 0.5;
    // An empty rectangle has no extent to divide by; the negated test catches NaN too.
    if (!(half > 0)) return color1_;
    double t = ((p.x - cx) * dx + (p.y - cy) * dy) / (2 * half) + 0.5;
    return Color::Lerp(color1_, color2_, static_cast<float>(t));
}

void UIGradient::ModifyMesh(const Graphic& graphic, std::vector<UIVertex>& vertices) const {
    Rect r = graphic.rectTransform()->rect();
    for (UIVertex& v : vertices) v.color = v.color * Evaluate(r, {v.position.x, v.position.y});
}

VORN_REGISTER_COMPONENT(UIGradient, "UIGradient")

}  // namespace Engine::UI

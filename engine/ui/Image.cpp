/*
 * Builds an image's single quad, trimming the rectangle and the sprite's UVs by the same fraction,
 * so a partial fill crops the picture instead of squeezing it.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void Image::SetFillAmount(float amount) {
    // NaN compares false with both bounds, so clamp would let it through.
    if (std::isnan(amount)) return;
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::PopulateMesh(std::vector<UIVertex>& vertices) const {
    Rect r = rectTransform()->rect();
    Rect uv = sprite_ ? sprite_->uv : Rect{0, 0, 1, 1};
    Vector2 p0 = r.min(), p1 = r.max(), t0 = uv.min(), t1 = uv.max();
    if (type_ == Type::Filled) {
        if (fillAmount_ <= 0) return;
        float f = fillAmount_;
        bool fromEnd = fillOrigin_ == FillOrigin::End;
        // These refer to the corner locals, so trimming them changes what AddQuad receives.
        float& pLo = fillMethod_ == FillMethod::Horizontal ? p0.x : p0.y;
        float& pHi = fillMethod_ == FillMethod::Horizontal ? p1.x : p1.y;
        float& tLo = fillMethod_ == FillMethod::Horizontal ? t0.x : t0.y;
        float& tHi = fillMethod_ == FillMethod::Horizontal ? t1.x : t1.y;
        if (fromEnd) {
            // With x from -100 to 100 and f 0.25, the low edge moves to 50.
            pLo = pHi - (pHi - pLo) * f;
            tLo = tHi - (tHi - tLo) * f;
        } else {
            pHi = pLo + (pHi - pLo) * f;
            tHi = tLo + (tHi - tLo) * f;
        }
    }
    AddQuad(vertices, p0, p1, t0, t1, color());
}

VORN_REGISTER_COMPONENT(Image, "Image")

}  // namespace Engine::UI

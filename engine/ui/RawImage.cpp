/*
 * Draws one quad over the rectangle, with uvRect_ stretched corner to corner and the graphic's
 * colour passed along.
 */
#include "engine/ui/RawImage.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void RawImage::PopulateMesh(std::vector<UIVertex>& vertices) const {
    Rect r = rectTransform()->rect();
    AddQuad(vertices, r.min(), r.max(), uvRect_.min(), uvRect_.max(), color());
}

VORN_REGISTER_COMPONENT(RawImage, "RawImage")

}  // namespace Engine::UI

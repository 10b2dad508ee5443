#pragma once
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Texture.h"

namespace Engine::UI {

// Shows a whole texture (or the part in uvRect) over its rectangle, tinted by its colour.
class VORN_ENGINE_API RawImage : public Graphic {
public:
    const TexturePtr& texture() const { return texture_; }
    void SetTexture(TexturePtr texture) { texture_ = std::move(texture); }
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect r) { uvRect_ = r; }

    VORN_COPIED_FIELDS(RawImage, Graphic, texture_, uvRect_)

protected:
    void PopulateMesh(std::vector<UIVertex>& vertices) const override;

private:
    TexturePtr texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace Engine::UI

#pragma once
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Texture.h"

namespace Engine::UI {

// Shows a sprite over its rectangle, tinted by its colour; as a filled image it shows only the
// part fillAmount (0..1) of it, growing from the fill origin along the fill direction.
class VORN_ENGINE_API Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };
    // Horizontal: Left 0, Right 1. Vertical: Bottom 0, Top 1.
    enum class FillOrigin { Start = 0, End = 1 };

    const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }
    Type type() const { return type_; }
    void SetType(Type t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    FillOrigin fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(FillOrigin o) { fillOrigin_ = o; }
    float fillAmount() const { return fillAmount_; }
    // Clamped to [0, 1]; NaN is ignored.
    void SetFillAmount(float amount);

    VORN_COPIED_FIELDS(Image, Graphic, sprite_, type_, fillMethod_, fillOrigin_, fillAmount_)

protected:
    void PopulateMesh(std::vector<UIVertex>& vertices) const override;

private:
    SpritePtr sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    FillOrigin fillOrigin_ = FillOrigin::Start;
    float fillAmount_ = 1;
};

}  // namespace Engine::UI

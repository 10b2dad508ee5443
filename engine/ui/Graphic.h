#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Math.h"
#include "engine/ui/Color.h"

namespace Engine::UI {

class Canvas;
class Graphic;
class RectTransform;

// One vertex of a graphic's mesh: position in the graphic's local space (origin at the pivot).
struct UIVertex {
    Vector3 position;
    Color color = Color::white();
    Vector2 uv;
};

// A component on a graphic's object that changes the graphic's vertices after they are built
// (effects such as UIGradient). Only enabled, active behaviours take part.
class VORN_ENGINE_API IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(const Graphic& graphic, std::vector<UIVertex>& vertices) const = 0;
};

// Base of everything drawn in a canvas: a colour, a mesh of quads over its rectangle, and whether
// pointer raycasts can hit it. Requires a RectTransform (added on Awake, or on first use).
class VORN_ENGINE_API Graphic : public Behaviour {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // The mesh as drawn: quads of four vertices (bottom-left, top-left, top-right, bottom-right),
    // after every mesh modifier on the object.
    std::vector<UIVertex> GenerateVertices() const;
    // Whether a screen point hits this graphic (its rectangle).
    virtual bool Raycast(Vector2 screen) const;

    VORN_COPIED_FIELDS(Graphic, Behaviour, color_, raycastTarget_)

protected:
    Graphic() = default;
    void Awake() override;
    // Default: one quad over the rectangle in the graphic's colour, UVs 0..1.
    virtual void PopulateMesh(std::vector<UIVertex>& vertices) const;
    // Appends a quad for the local rectangle (x0, y0)-(x1, y1) with UVs (u0, v0)-(u1, v1).
    static void AddQuad(std::vector<UIVertex>& out, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, Color c);

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
};

}  // namespace Engine::UI

#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

RectTransform* Graphic::rectTransform() const { return RectTransform::Require(gameObject()); }

Canvas* Graphic::canvas() const { return Canvas::RootOf(gameObject()); }

void Graphic::Awake() { RectTransform::Require(gameObject()); }

void Graphic::AddQuad(std::vector<UIVertex>& out, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, Color c) {
    out.push_back({{p0.x, p0.y, 0}, c, {uv0.x, uv0.y}});
    out.push_back({{p0.x, p1.y, 0}, c, {uv0.x, uv1.y}});
    out.push_back({{p1.x, p1.y, 0}, c, {uv1.x, uv1.y}});
    out.push_back({{p1.x, p0.y, 0}, c, {uv1.x, uv0.y}});
}

void Graphic::PopulateMesh(std::vector<UIVertex>& vertices) const {
    Rect r = rectTransform()->rect();
    AddQuad(vertices, r.min(), r.max(), {0, 0}, {1, 1}, color_);
}

std::vector<UIVertex> Graphic::GenerateVertices() const {
    std::vector<UIVertex> vertices;
    PopulateMesh(vertices);
    for (Component* c : gameObject()->GetAllComponents()) {
        auto* m = dynamic_cast<const IMeshModifier*>(c);
        if (!m) continue;
        if (auto* b = dynamic_cast<const Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        m->ModifyMesh(*this, vertices);
    }
    return vertices;
}

bool Graphic::Raycast(Vector2 screen) const { return rectTransform()->ContainsScreenPoint(screen); }

}  // namespace Engine::UI

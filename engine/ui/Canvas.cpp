#include "engine/ui/Canvas.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const { return RootOf(gameObject()); }

RectTransform* Canvas::rectTransform() const { return RectTransform::Require(gameObject()); }

Canvas* Canvas::RootOf(const GameObject* object) {
    Canvas* found = nullptr;
    for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

void Canvas::Awake() { RectTransform::Require(gameObject()); }

VORN_REGISTER_COMPONENT(Canvas, "Canvas")

}  // namespace Engine::UI

#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"

namespace Engine::UI {

class RectTransform;

// Root of a UI tree, drawn over the screen. A root canvas (one with no canvas above it) covers the
// screen: its RectTransform is sized to Screen::width() x Screen::height(), its pivot placed at
// pivot * size in world space, so world x, y are screen pixels. A canvas below another is an
// ordinary rectangle of its root. Root canvases draw by sortingOrder (higher on top); children
// draw after (over) their parent, later siblings over earlier ones.
class VORN_ENGINE_API Canvas : public Behaviour {
public:
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    bool isRootCanvas() const;
    // The topmost canvas at or above this one.
    Canvas* rootCanvas() const;
    RectTransform* rectTransform() const;

    // The root canvas above (or on) the object, or null.
    static Canvas* RootOf(const GameObject* object);

    VORN_COPIED_FIELDS(Canvas, Behaviour, sortingOrder_)

protected:
    void Awake() override;

private:
    friend class RectTransform;
    int sortingOrder_ = 0;
};

}  // namespace Engine::UI

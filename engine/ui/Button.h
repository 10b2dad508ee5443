#pragma once
#include "engine/core/Export.h"
#include "engine/ui/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

// Raises onClick when clicked (pressed and released over it) while interactable.
class VORN_ENGINE_API Button : public Selectable, public IPointerClickHandler {
public:
    Event<>& onClick() { return onClick_; }
    void OnPointerClick(PointerEventData& e) override;

private:
    Event<> onClick_;
};

}  // namespace Engine::UI

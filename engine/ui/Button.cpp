#include "engine/ui/Button.h"

#include "engine/core/ComponentRegistry.h"

namespace Engine::UI {

void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) onClick_.Invoke();
}

VORN_REGISTER_COMPONENT(Button, "Button")

}  // namespace Engine::UI

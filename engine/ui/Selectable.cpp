#include "engine/ui/Selectable.h"

namespace Engine::UI {

void Selectable::CopyFrom(const Component& other) {
    Behaviour::CopyFrom(other);
    if (auto* o = dynamic_cast<const Selectable*>(&other)) interactable_ = o->interactable_;
}

}  // namespace Engine::UI

#include "engine/ui/Text.h"

#include "engine/core/ComponentRegistry.h"

namespace Engine::UI {

void Text::CopyFrom(const Component& other) {
    Graphic::CopyFrom(other);
    if (auto* o = dynamic_cast<const Text*>(&other)) {
        text_ = o->text_;
        fontSize_ = o->fontSize_;
        alignment_ = o->alignment_;
    }
}

VORN_REGISTER_COMPONENT(Text, "Text")

}  // namespace Engine::UI

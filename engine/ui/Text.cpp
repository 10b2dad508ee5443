/*
 * Registers Text with the component registry under the name "Text".
 */
#include "engine/ui/Text.h"

#include "engine/core/ComponentRegistry.h"

namespace Engine::UI {

VORN_REGISTER_COMPONENT(Text, "Text")

}  // namespace Engine::UI

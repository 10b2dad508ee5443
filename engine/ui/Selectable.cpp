#include "engine/ui/Selectable.h"

namespace Engine::UI {

}  // namespace Engine::UI

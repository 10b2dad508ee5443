/*
 * Changes a behaviour's own flag and, only on a real change while attached, has World refresh it.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/World.h"

namespace Engine {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (gameObject()) World::RefreshBehaviour(this);
}

}  // namespace Engine

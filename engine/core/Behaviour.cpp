#include "engine/core/Behaviour.h"

#include "engine/core/World.h"

namespace Engine {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (gameObject()) World::RefreshBehaviour(this);
}

void Behaviour::CopyFrom(const Component& other) {
    Component::CopyFrom(other);
    if (auto* b = dynamic_cast<const Behaviour*>(&other)) enabled_ = b->enabled_;
}

}  // namespace Engine

#include "engine/gfx/Renderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SkinnedMeshRenderer.h"

namespace Engine::Gfx {

void Renderer::CopyFrom(const Component& other) {
    Component::CopyFrom(other);
    if (const auto* o = dynamic_cast<const Renderer*>(&other)) sharedMaterial = o->sharedMaterial;
}

}  // namespace Engine::Gfx

using Engine::Gfx::MeshRenderer;
using Engine::Gfx::SkinnedMeshRenderer;
VORN_REGISTER_COMPONENT(MeshRenderer, "MeshRenderer")
VORN_REGISTER_COMPONENT(SkinnedMeshRenderer, "SkinnedMeshRenderer")

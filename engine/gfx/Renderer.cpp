/*
 * Registers the two mesh renderer components by name; the using lines let the macro take their
 * unqualified names.
 */
#include "engine/gfx/Renderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SkinnedMeshRenderer.h"

namespace Engine::Gfx {

}  // namespace Engine::Gfx

using Engine::Gfx::MeshRenderer;
using Engine::Gfx::SkinnedMeshRenderer;
VORN_REGISTER_COMPONENT(MeshRenderer, "MeshRenderer")
VORN_REGISTER_COMPONENT(SkinnedMeshRenderer, "SkinnedMeshRenderer")

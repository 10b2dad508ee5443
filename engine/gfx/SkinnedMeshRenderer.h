#pragma once
#include "engine/gfx/Renderer.h"

namespace Engine::Gfx {

// A renderer whose mesh is deformed by bones; for materials the same as MeshRenderer.
class VORN_ENGINE_API SkinnedMeshRenderer : public Renderer {};

}  // namespace Engine::Gfx

#pragma once
#include "engine/gfx/Renderer.h"

namespace Engine::Gfx {

// Draws its object's mesh with its shared material.
class VORN_ENGINE_API MeshRenderer : public Renderer {};

}  // namespace Engine::Gfx

#pragma once
#include "engine/core/Component.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/gfx/Material.h"

namespace Engine::Gfx {

// A component that draws its object with a material. The shared material is one object that
// every renderer holding it sees, so a change to it shows on all of them.
class VORN_ENGINE_API Renderer : public Component {
public:
    MaterialPtr sharedMaterial;

    VORN_COPIED_FIELDS(Renderer, Component, sharedMaterial)
};

}  // namespace Engine::Gfx

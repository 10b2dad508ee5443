#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SkinnedMeshRenderer.h"

// Editor action "SetColors": writes `colors` into the colour array "_CostumeLayerColors" of each
// listed renderer's shared material, skinned renderers first. Missing renderers are skipped; a
// renderer without a shared material throws Engine::NullReference.
class VORN_SYS_API TestColor : public Engine::Behaviour {
public:
    std::vector<Engine::Handle<Engine::Gfx::MeshRenderer>> MeshRenderer;
    std::vector<Engine::Handle<Engine::Gfx::SkinnedMeshRenderer>> SkinnedMeshRenderer;
    std::vector<Engine::Gfx::Color> colors;

    void SetColors();

    VORN_COPIED_FIELDS(TestColor, Engine::Behaviour, MeshRenderer, SkinnedMeshRenderer, colors)
};

#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Texture2D.h"
#include "render/ToonShadowTypes.h"

// Editor tool: renders texture2D through "Custom/GenerateShadow" with a lookup image and writes
// "<texture name>ExportShadow<type name>.png" into the data folder (created or truncated).
class VORN_SYS_API ToonShadowMapGenerate : public Engine::Behaviour {
public:
    Engine::Gfx::Texture2DPtr lutContinuous;
    Engine::Gfx::Texture2DPtr lutDiscrete;
    Engine::Gfx::Texture2DPtr texture2D;
    // Made from "Custom/GenerateShadow" on first use when empty.
    Engine::Gfx::MaterialPtr Mat;

    // Context action "GenerateShadowMap": Continuous, then Discrete.
    void GenerateShadowMap();
    // A missing texture2D or shader throws Engine::NullReference; a texture name that does not
    // make one safe file name throws std::invalid_argument before anything is drawn; a failed
    // write throws std::runtime_error.
    void GenerateShadowMap(LutType type);

    VORN_COPIED_FIELDS(ToonShadowMapGenerate, Engine::Behaviour, lutContinuous, lutDiscrete, texture2D, Mat)
};

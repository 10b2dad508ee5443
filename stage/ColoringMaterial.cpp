/*
 * Writes recolouring values straight into shader properties of targetMat, with no render step of
 * its own. Every write goes through Target, so an unset material ends in an exception instead of a
 * null dereference. Each property id is looked up once, on the first call that needs it, and kept
 * in a function-local static.
 */
#include "stage/ColoringMaterial.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/NullReference.h"
#include "engine/gfx/Shader.h"

namespace {

Engine::Gfx::Material& Target(const Engine::Gfx::MaterialPtr& material) {
    if (!material) throw Engine::NullReference("ColoringMaterial: targetMat is not set");
    return *material;
}

}  // namespace

void ColoringMaterial::Awake() {
    static const int isColoring = Engine::Gfx::Shader::PropertyToID("_IsColoring");
    Target(targetMat).SetFloat(isColoring, 1.0f);
}

void ColoringMaterial::SetGradient(float gradient) {
    static const int id = Engine::Gfx::Shader::PropertyToID("_Gradient");
    Target(targetMat).SetFloat(id, gradient);
}

void ColoringMaterial::ChangeHSV(Engine::Gfx::Color hsv, std::int32_t region) {
    static const int ids[] = {
        Engine::Gfx::Shader::PropertyToID("_SkinColor"),      Engine::Gfx::Shader::PropertyToID("_Color1"),
        Engine::Gfx::Shader::PropertyToID("_Color2"),         Engine::Gfx::Shader::PropertyToID("_Color3"),
        Engine::Gfx::Shader::PropertyToID("_GradientColor0"), Engine::Gfx::Shader::PropertyToID("_GradientColor1"),
    };
    // Tested before Target, so an unknown region is ignored even while targetMat is unset; with
    // six ids, region 5 is the last one accepted.
    if (region < 0 || region >= static_cast<std::int32_t>(std::size(ids))) return;
    Target(targetMat).SetVector(ids[region], Engine::Gfx::Vector4(hsv.r, hsv.g, hsv.b, hsv.a));
}

VORN_REGISTER_COMPONENT(ColoringMaterial, "ColoringMaterial")

#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/CopiedFields.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Texture.h"
#include "stage/ColoringTools.h"

// Recolouring by rendering: sourceTex is drawn through coloringMat (a "Custom/Recolor" material:
// region mask, one HSV entry and one channel-mixing matrix per region) into a render texture that
// becomes targetMat's "_BaseMap". Region i's reference colour is sourceColors[i]; N regions =
// sourceColors.size().
//
// The fields are the scene's to set before the component wakes (the object wakes when it first
// becomes active); waking initialises the arrays, binds sourceTex and the mask to coloringMat and
// the (still empty) render texture to targetMat, and renders nothing. A region index outside
// 0..N-1 throws std::out_of_range; missing materials or textures throw Engine::NullReference.
// The render texture keeps the size of the first texture it rendered.
class VORN_SYS_API ColoringTexture : public ColoringTools {
public:
    Engine::Gfx::MaterialPtr coloringMat;
    Engine::Gfx::TexturePtr _RecolorMask;
    Engine::Gfx::TexturePtr sourceTex;
    std::vector<Engine::Gfx::Color> sourceColors;

    // Stores region mask's HSV entry, uploads "_hsvArray" and re-renders sourceTex.
    void ChangeHSV(Engine::Gfx::Color hsv, std::int32_t mask) override;
    // ChangeColor from region mask's reference colour to color.
    void SetTargetColor(Engine::Gfx::Color color);
    // Makes region index map SourceColor onto TargetColor, uploads "_MixingMatrices" and
    // re-renders sourceTex. Nothing before the component is initialised.
    void ChangeColor(Engine::Gfx::Color SourceColor, Engine::Gfx::Color TargetColor, std::int32_t index);
    // Draws source through coloringMat into the render texture (made at source's size if needed).
    void Coloring(const Engine::Gfx::TexturePtr& source);
    void ApplyMask();
    void ApplyMatrix();
    void ApplyMainTexture();

    VORN_COPIED_FIELDS(ColoringTexture, ColoringTools, coloringMat, _RecolorMask, sourceTex, sourceColors)

protected:
    void Awake() override;

private:
    const Engine::Gfx::RenderTexturePtr& _MainTexture();
    void InitMatrices();
    void InitHSV();
    Engine::Gfx::Material& ColoringMat() const;
    // The matrix that maps S onto T, choosing (and caching per output channel) a mixing preset.
    Engine::Gfx::Matrix4x4 CalcMixChannelParams(Engine::Gfx::Color S, Engine::Gfx::Color T);

    // Made on wake and while recolouring; not copied.
    std::vector<std::int32_t> paramPresetIndexList;
    std::vector<Engine::Gfx::Vector4> paramPresetList;  // x, y, z used
    std::optional<std::vector<Engine::Gfx::Matrix4x4>> _MixingMatrices;
    std::vector<Engine::Gfx::Color> _hsvArray;
    Engine::Gfx::RenderTexturePtr renderTexture;
};

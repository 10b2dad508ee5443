/*
 * Recolours a texture by drawing it through a material: one HSV entry and one mixing matrix are
 * kept per region, the changed array is uploaded to coloringMat, and sourceTex is then blitted
 * through it into renderTexture. Waking sizes both arrays from sourceColors and hands the render
 * texture to targetMat, so later edits need no new binding. An edit therefore runs in the order
 * store, upload, Coloring.
 */
#include "stage/ColoringTexture.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/NullReference.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Shader.h"

namespace {

using Engine::Gfx::Color;
using Engine::Gfx::Matrix4x4;
using Engine::Gfx::Vector4;

int Id(const char* name) { return Engine::Gfx::Shader::PropertyToID(name); }

// Identity on r, g and b; row 3 (alpha) stays zero.
Matrix4x4 InitialMatrix() {
    Matrix4x4 m;
    m(0, 0) = m(1, 1) = m(2, 2) = 1;
    return m;
}

// The preset cache is per output channel r, g, b, so it needs those three entries whatever N is.
constexpr std::size_t kChannels = 3;

}  // namespace

Engine::Gfx::Material& ColoringTexture::ColoringMat() const {
    if (!coloringMat) throw Engine::NullReference("ColoringTexture: coloringMat is not set");
    return *coloringMat;
}

void ColoringTexture::Awake() {
    const std::size_t n = sourceColors.size();
    // -1 marks a channel whose preset is not chosen yet; CalcMixChannelParams fills it in on first
    // use. One region still gets three entries, five regions get five.
    paramPresetIndexList.assign(n < kChannels ? kChannels : n, -1);
    // Preset j raises channel j and lowers the other two. The weights of each preset sum to 1 (2 -
    // 0.5 - 0.5), so a grey source keeps its level.
    paramPresetList = {Vector4(2, -0.5f, -0.5f, 0), Vector4(-0.5f, 2, -0.5f, 0), Vector4(-0.5f, -0.5f, 2, 0)};
    ColoringMat().setMainTexture(sourceTex);
    ApplyMask();
    InitMatrices();
    InitHSV();
    ApplyMainTexture();
}

// Until this runs the optional is empty, which is what makes ChangeColor return early.
void ColoringTexture::InitMatrices() { _MixingMatrices.emplace(sourceColors.size(), InitialMatrix()); }

void ColoringTexture::InitHSV() { _hsvArray.assign(sourceColors.size(), Color(1, 1, 1, 1)); }

void ColoringTexture::ChangeHSV(Color hsv, std::int32_t region) {
    if (region < 0 || static_cast<std::size_t>(region) >= _hsvArray.size())
        throw std::out_of_range("ColoringTexture: region " + std::to_string(region) + " out of range");
    _hsvArray[static_cast<std::size_t>(region)] = hsv;
    static const int id = Id("_hsvArray");
    // The whole array is uploaded, not just the changed entry, and this must come before the blit,
    // which draws with the values the material holds at that moment.
    ColoringMat().SetColorArray(id, _hsvArray);
    Coloring(sourceTex);
}

void ColoringTexture::SetTargetColor(Color color) {
    // Guards the sourceColors lookup below; ChangeColor checks the index again, against the matrix
    // list whose length was fixed on wake.
    if (mask < 0 || static_cast<std::size_t>(mask) >= sourceColors.size())
        throw std::out_of_range("ColoringTexture: region " + std::to_string(mask) + " out of range");
    ChangeColor(sourceColors[static_cast<std::size_t>(mask)], color, mask);
}

Matrix4x4 ColoringTexture::CalcMixChannelParams(Color S, Color T) {
    Matrix4x4 m;
    const float target[kChannels] = {T.r, T.g, T.b};
    for (std::size_t c = 0; c < kChannels; ++c) {
        const float t = target[c];
        std::int32_t k = paramPresetIndexList.at(c);
        // The choice is cached per channel, not per region, so later calls for any region reuse
        // the weights and only the constant follows the new colours.
        if (k < 0) {
            float best = 0;
            for (std::size_t j = 0; j < paramPresetList.size(); ++j) {
                const Vector4& p = paramPresetList[j];
                const float offset = std::fabs(t - (S.r * p.x + S.g * p.y + S.b * p.z));
                // The strict comparison keeps the earlier preset on a tie; a grey source ties all
                // three and gets preset 0.
                if (j == 0 || offset < best) {
                    best = offset;
                    k = static_cast<std::int32_t>(j);
                }
            }
            paramPresetIndexList.at(c) = k;
        }
        const Vector4& p = paramPresetList.at(static_cast<std::size_t>(k));
        m.SetRow(static_cast<int>(c), Vector4(p.x, p.y, p.z, t - (S.r * p.x + S.g * p.y + S.b * p.z)));
    }
    return m;
}

void ColoringTexture::ChangeColor(Color SourceColor, Color TargetColor, std::int32_t index) {
    if (!_MixingMatrices) return;
    const Matrix4x4 m = CalcMixChannelParams(SourceColor, TargetColor);
    if (index < 0 || static_cast<std::size_t>(index) >= _MixingMatrices->size())
        throw std::out_of_range("ColoringTexture: region " + std::to_string(index) + " out of range");
    (*_MixingMatrices)[static_cast<std::size_t>(index)] = m;
    ApplyMatrix();
    Coloring(sourceTex);
}

void ColoringTexture::Coloring(const Engine::Gfx::TexturePtr& source) {
    if (!source) throw Engine::NullReference("ColoringTexture: no texture to render");
    Engine::Gfx::Material& material = ColoringMat();
    // An existing texture is reused because targetMat was given that very object on wake; a
    // replacement would have to be bound again.
    if (!renderTexture) renderTexture = std::make_shared<Engine::Gfx::RenderTexture>(source->width(), source->height(), 0);
    Engine::Gfx::RenderTexture::SetActive(renderTexture);
    Engine::Gfx::Graphics::Blit(source, renderTexture, material);
}

void ColoringTexture::ApplyMask() {
    static const int id = Id("_RecolorMask");
    ColoringMat().SetTexture(id, _RecolorMask);
}

void ColoringTexture::ApplyMatrix() {
    static const int id = Id("_MixingMatrices");
    Engine::Gfx::Material& material = ColoringMat();
    if (_MixingMatrices) material.SetMatrixArray(id, *_MixingMatrices);
}

const Engine::Gfx::RenderTexturePtr& ColoringTexture::_MainTexture() {
    if (!renderTexture) {
        if (!sourceTex) throw Engine::NullReference("ColoringTexture: sourceTex is not set");
        renderTexture = std::make_shared<Engine::Gfx::RenderTexture>(sourceTex->width(), sourceTex->height(), 0);
    }
    return renderTexture;
}

void ColoringTexture::ApplyMainTexture() {
    if (!targetMat) throw Engine::NullReference("ColoringTexture: targetMat is not set");
    static const int id = Id("_BaseMap");
    targetMat->SetTexture(id, _MainTexture());
}

VORN_REGISTER_COMPONENT(ColoringTexture, "ColoringTexture")

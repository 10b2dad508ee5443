/*
 * Draws texture2D through the shadow material into a temporary render target, reads the pixels
 * back, and saves them as a PNG. The overload without arguments runs this once per lookup type,
 * reusing the same material. TemporaryTarget keeps the renderer's state intact around the draw.
 */
#include "render/ToonShadowMapGenerate.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/NullReference.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/ImageConversion.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Shader.h"
#include "render/ToonShadowFiles.h"

using namespace Engine::Gfx;

namespace {

// Hands the temporary back and restores the previous render target, also when drawing throws.
class TemporaryTarget {
public:
    TemporaryTarget(int width, int height)
        : previous_(RenderTexture::GetActive()), texture_(RenderTexture::GetTemporary(width, height, 0)) {}
    ~TemporaryTarget() {
        // The previous target goes back first, so the temporary is no longer the active one when
        // the pool receives it.
        RenderTexture::SetActive(previous_);
        RenderTexture::ReleaseTemporary(texture_);
    }
    // A copy would release the same temporary twice.
    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;
    const RenderTexturePtr& get() const { return texture_; }

private:
    RenderTexturePtr previous_;
    RenderTexturePtr texture_;
};

}  // namespace

void ToonShadowMapGenerate::GenerateShadowMap() {
    GenerateShadowMap(LutType::Continuous);
    GenerateShadowMap(LutType::Discrete);
}

void ToonShadowMapGenerate::GenerateShadowMap(LutType type) {
    static const int lutTexId = Shader::PropertyToID("_LutTex");
    static const int mainTexId = Shader::PropertyToID("_MainTex");
    if (!texture2D) throw Engine::NullReference("ToonShadowMapGenerate: no texture2D");
    const std::string fileName = texture2D->name + "ExportShadow" + LutTypeName(type) + ".png";
    // WriteDataFolderFile makes the same check, but only after the drawing, readback and encoding
    // are done.
    if (!IsSafeFileName(fileName))
        throw std::invalid_argument("not a safe file name: '" + fileName + "'");

    if (!Mat) {
        ShaderPtr shader = Shader::Find("Custom/GenerateShadow");
        if (!shader) throw Engine::NullReference("shader 'Custom/GenerateShadow' not found");
        Mat = std::make_shared<Material>(shader);
    }
    // Set on each call because Mat is kept: the Discrete run would otherwise still see the
    // Continuous lookup. Any type other than Discrete uses lutContinuous.
    Mat->SetTexture(lutTexId, type == LutType::Discrete ? lutDiscrete : lutContinuous);
    Mat->SetTexture(mainTexId, texture2D);

    const int w = texture2D->width();
    const int h = texture2D->height();
    Texture2D result(w, h, TextureFormat::ARGB32, false);
    {
        // The inner scope ends the temporary's life before the slower encoding and file write.
        TemporaryTarget target(w, h);
        Graphics::Blit(texture2D, target.get(), *Mat, -1);
        // ReadPixels reads from the active render target, so the temporary must be active before
        // it.
        RenderTexture::SetActive(target.get());
        result.ReadPixels(RectInt{0, 0, w, h}, 0, 0);
        result.Apply();
    }
    const std::vector<std::uint8_t> png = ImageConversion::EncodeToPNG(result);
    WriteDataFolderFile(fileName, png);
}

VORN_REGISTER_COMPONENT(ToonShadowMapGenerate, "ToonShadowMapGenerate")

// "Custom/GenerateShadow": shades "_MainTex" with a toon-shadow lookup image "_LutTex". The
// source's luma (BT.709) picks the lookup colour along the lookup image's middle row, which
// multiplies the source's RGB; alpha stays. Without a lookup image the source passes unchanged.
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"

namespace {

using namespace Engine::Gfx;

void ShadeKernel(PassContext& context) {
    static const int lutId = Shader::PropertyToID("_LutTex");
    TexturePtr source = context.source();
    TexturePtr lut = context.GetTexture(lutId);
    if (!source) {
        context.DrawPixels([](int, int, float, float) { return Color::clear(); });
        return;
    }
    const TexelView src = source->View();
    const bool hasTable = lut != nullptr;
    const TexelView table = hasTable ? lut->View() : TexelView{};
    context.DrawPixels([&src, &table, hasTable](int, int, float u, float v) {
        Color c = src.Sample(u, v);
        if (!hasTable) return c;
        float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        luma = luma < 0.0f ? 0.0f : (luma > 1.0f ? 1.0f : luma);
        Color shade = table.Bilinear(luma, 0.5f);
        return Color(c.r * shade.r, c.g * shade.g, c.b * shade.b, c.a);
    });
}

[[maybe_unused]] const bool registered = [] {
    Shader::Register(std::make_shared<Shader>("Custom/GenerateShadow", std::vector<Shader::Pass>{{"Shade", ShadeKernel}}));
    return true;
}();

}  // namespace

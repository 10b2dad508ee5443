// "Hidden/Blit": copies "_MainTex" into the destination. Same sizes copy texel for texel; other
// sizes sample the source bilinearly at each destination pixel's centre.
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"

namespace {

using namespace Engine::Gfx;

void CopyKernel(PassContext& context) {
    TexturePtr source = context.source();
    const RenderTexture& dest = context.destination();
    if (!source) {
        context.DrawPixels([](int, int, float, float) { return Color::clear(); });
        return;
    }
    if (context.CopyTexels(*source)) return;
    const TexelView src = source->View();
    if (src.SameSize(dest.width(), dest.height())) {
        context.DrawPixels([&src](int x, int y, float, float) { return src.Load(x, y); });
    } else {
        context.DrawPixels([&src](int, int, float u, float v) { return src.Bilinear(u, v); });
    }
}

[[maybe_unused]] const bool registered = [] {
    Shader::Register(std::make_shared<Shader>("Hidden/Blit", std::vector<Shader::Pass>{{"Copy", CopyKernel}}));
    return true;
}();

}  // namespace

// "Hidden/Blit": copies "_MainTex" into the destination. Same sizes copy texel for texel; other
// sizes sample the source bilinearly at each destination pixel's centre.
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"
#include "shaders/ShaderSampling.h"

namespace {

using namespace Engine::Gfx;
using namespace VornShaders;

void CopyKernel(PassContext& context) {
    TexturePtr source = context.source();
    const RenderTexture& dest = context.destination();
    if (!source) {
        context.DrawPixels([](int, int, float, float) { return Color::clear(); });
        return;
    }
    if (context.CopyTexels(*source)) return;
    const TexelView src = source->View();
    if (!src.data || src.SameSize(dest.width(), dest.height())) {
        context.DrawPixels([&src](int x, int y, float, float) { return src.Load(x, y); });
    } else {
        TapColumns columns;
        columns.Build(src, dest.width(), 0.0f);
        TexelCodec::WithPrecision(src.precision, [&](auto precision) {
            constexpr ChannelPrecision P = decltype(precision)::value;
            context.DrawRows([&](int, float v) {
                Lanes* row = RowScratch(static_cast<std::size_t>(src.width));
                BlendRow<P>(columns.RowAt(v), src, row);
                return [&columns, row](int x, float) {
                    return ToColor(columns.SampleBlended(x, row));
                };
            });
        });
    }
}

[[maybe_unused]] const bool registered = [] {
    Shader::Register(std::make_shared<Shader>("Hidden/Blit", std::vector<Shader::Pass>{{"Copy", CopyKernel}}));
    return true;
}();

}  // namespace

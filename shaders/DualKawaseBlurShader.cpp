// "Custom/DualKawaseBlur": pass 0 downsamples "_MainTex" into the destination, pass 1 upsamples it;
// "_Offset" scales the tap distance (0 collapses every tap onto the pixel centre).
#include "engine/gfx/Shader.h"
#include "shaders/ShaderSampling.h"

namespace {

using namespace Engine::Gfx;
using namespace VornShaders;

const int kOffset = Shader::PropertyToID("_Offset");

void Down(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) {
        context.DrawPixels([](int, int, float, float) { return Color::clear(); });
        return;
    }
    const TexelView src = source->View();
    const RenderTexture& dest = context.destination();
    const float offset = context.GetFloat(kOffset);
    const float hx = HalfTexel(src.width, dest.width()) * offset;
    const float hy = HalfTexel(src.height, dest.height()) * offset;
    DrawDualFilter(context, src, hx, hy, false);
}

void Up(PassContext& context) {
    TexturePtr source = context.source();
    if (!source) {
        context.DrawPixels([](int, int, float, float) { return Color::clear(); });
        return;
    }
    const TexelView src = source->View();
    const float offset = context.GetFloat(kOffset);
    const float hx = 0.5f / static_cast<float>(src.width) * offset;
    const float hy = 0.5f / static_cast<float>(src.height) * offset;
    DrawDualFilter(context, src, hx, hy, true);
}

[[maybe_unused]] const bool registered = [] {
    Shader::Register(std::make_shared<Shader>("Custom/DualKawaseBlur",
                                              std::vector<Shader::Pass>{{"Down", Down}, {"Up", Up}}));
    return true;
}();

}  // namespace

// Compute shader "SampleTextureToColor", kernel "SampleTextureToColor": thread x handles index
// k = "IndexOffset" + x (the offset lets a caller split more elements than one dispatch holds); for
// k below the element count of "UVs" and "OutputColor" it samples "InputTexture" at UVs[k] (the
// texture's own filter and wrap modes) and writes the colour as four floats to OutputColor[k].
#include <memory>

#include "engine/gfx/ComputeShader.h"

namespace {

using namespace Engine::Gfx;

struct Float2 {
    float u, v;
};
struct Float4 {
    float r, g, b, a;
};

void SampleKernel(const ComputeContext& context, ThreadId id) {
    const ComputeBuffer& uvs = context.GetBuffer("UVs");
    ComputeBuffer& output = context.GetBuffer("OutputColor");
    const auto count = static_cast<unsigned>(uvs.count() < output.count() ? uvs.count() : output.count());
    const auto offset = static_cast<unsigned>(context.GetInt("IndexOffset"));
    if (offset >= count || id.x >= count - offset) return;
    const unsigned k = offset + id.x;
    const Float2 uv = uvs.Read<Float2>(k);
    const Color c = context.GetTexture("InputTexture").Sample(uv.u, uv.v);
    output.Write(k, Float4{c.r, c.g, c.b, c.a});
}

[[maybe_unused]] const bool registered = [] {
    auto shader = std::make_shared<ComputeShader>("SampleTextureToColor");
    shader->AddKernel("SampleTextureToColor", {8, 1, 1}, SampleKernel);
    ComputeShader::Register(shader);
    return true;
}();

}  // namespace

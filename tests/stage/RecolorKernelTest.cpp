/*
 * Renders small textures through the Custom/Recolor shader and checks the resulting texels. A mask
 * byte k above 0 picks entry k - 1 of two arrays: first a matrix mixes the channels, then a vector
 * turns the hue and scales saturation and value, while alpha passes through. Mask and arrays are
 * set on the material before the blit, and a texel whose region has no entry keeps its source
 * colour.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gfx/Graphics.h"
#include "engine/gfx/Jobs.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture2D.h"

using namespace Engine::Gfx;

namespace {

// Each row makes one output channel: x, y and z weight the source's red, green and blue, and w is
// added. A row {0, 0, 0, 1} thus gives 1 for any source.
Matrix4x4 Rows(Vector4 r0, Vector4 r1, Vector4 r2) {
    Matrix4x4 m;
    m.SetRow(0, r0);
    m.SetRow(1, r1);
    m.SetRow(2, r2);
    return m;
}

const Matrix4x4 kIdentityMix = Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0});

// Texels run row by row, index y * w + x. The float format keeps inputs such as 0.375 unrounded;
// masks ask for R8, where k / 255 is stored as the byte k.
std::shared_ptr<Texture2D> Texture(int w, int h, const std::vector<Color>& texels,
                                   TextureFormat format = TextureFormat::RGBAFloat) {
    auto t = std::make_shared<Texture2D>(w, h, format);
    t->SetPixels(texels);
    t->Apply();
    return t;
}

// Region k - 1 for k >= 1, none for 0.
Color MaskValue(int k) { return {static_cast<float>(k) / 255.0f, 0, 0, 1}; }

Material RecolorMaterial() {
    ShaderPtr shader = Shader::Find("Custom/Recolor");
    // ASSERT_TRUE cannot stand here, as it returns without a value; a missing shader is recorded
    // as a failure and the function goes on.
    EXPECT_TRUE(shader);
    return Material(shader);
}

std::vector<Color> Render(Material& material, const TexturePtr& source, int w, int h) {
    // Float texels keep the result from being rounded to bytes before it is compared.
    auto dest = std::make_shared<RenderTexture>(w, h, 0, RenderTextureFormat::ARGBFloat);
    Graphics::Blit(source, dest, material);
    return dest->Texels();
}

struct KernelCase {
    const char* name;
    Color source;
    int maskValue;  // k of the mask's red channel
    Matrix4x4 mix;
    // x is added to the hue in turns, y and z multiply saturation and value. Half a turn takes red
    // from hue 0 to 0.5, which is cyan.
    Vector4 hsv;
    Color expected;
};

// Each case is one texel of one row and, when masked, its own region.
TEST(RecolorKernel, TexelsMatchHandComputedValues) {
    // Masked cases need different mask values, none above n, because each writes its own array
    // entry. In the reference case red gives r = -0.5 + 0.5 = 0, g = 2 - 1 = 1 and b = 0.
    const KernelCase cases[] = {
        {"unmasked texels stay", {0.25f, 0.5f, 0.75f, 0.5f}, 0, Rows({0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}),
         {0.5f, 0, 0, 1}, {0.25f, 0.5f, 0.75f, 0.5f}},
        {"initial entries change nothing", {0.25f, 0.5f, 0.75f, 0.5f}, 2, kIdentityMix, {1, 1, 1, 1},
         {0.25f, 0.5f, 0.75f, 0.5f}},
        // rows of red -> green: r = -0.125 + 1 - 0.375 + 0.5, g = 0.5 - 0.25 - 0.375 - 1 (clamped), b = r
        {"mixing rows, clamped, alpha kept", {0.25f, 0.5f, 0.75f, 0.5f}, 3,
         Rows({-0.5f, 2, -0.5f, 0.5f}, {2, -0.5f, -0.5f, -1}, {-0.5f, 2, -0.5f, 0.5f}), {1, 1, 1, 1},
         {1, 0, 1, 0.5f}},
        {"reference maps onto target", {1, 0, 0, 1}, 4,
         Rows({-0.5f, 2, -0.5f, 0.5f}, {2, -0.5f, -0.5f, -1}, {-0.5f, 2, -0.5f, 0.5f}), {1, 1, 1, 1}, {0, 1, 0, 1}},
        {"half a turn of hue: red to cyan", {1, 0, 0, 1}, 5, kIdentityMix, {0.5f, 1, 1, 1}, {0, 1, 1, 1}},
        {"whole turns change nothing", {0.25f, 0.5f, 0.75f, 1}, 6, kIdentityMix, {2, 1, 1, 1},
         {0.25f, 0.5f, 0.75f, 1}},
        // (1, 0.5, 0): hue 30 degrees; s 0.5, v 0.5 -> p = 0.25, t = 0.5 * (1 - 0.5 * 0.5)
        {"saturation and value scale", {1, 0.5f, 0, 0.25f}, 7, kIdentityMix, {0, 0.5f, 0.5f, 1},
         {0.5f, 0.375f, 0.25f, 0.25f}},
        {"no saturation gives grey", {0.75f, 0.25f, 0.5f, 1}, 8, kIdentityMix, {0, 0, 1, 1}, {0.75f, 0.75f, 0.75f, 1}},
        // mixing first: (0.25, 0.5, 0.75) -> (0.75, 0.5, 0.25) (b, g, r), then a third of a turn
        // moves hue 30 degrees to 150: (p, v, t) = (0.25, 0.75, 0.5)
        {"mix then hue", {0.25f, 0.5f, 0.75f, 1}, 9, Rows({0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}),
         {1.0f / 3.0f, 1, 1, 1}, {0.25f, 0.75f, 0.5f, 1}},
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<Color> source, mask;
    std::vector<Matrix4x4> mixes(n, kIdentityMix);
    std::vector<Vector4> hsv(n, {1, 1, 1, 1});
    for (const KernelCase& c : cases) {
        source.push_back(c.source);
        mask.push_back(MaskValue(c.maskValue));
        // An unmasked texel has no entry to fill: 0 - 1 would index before the array.
        if (c.maskValue > 0) {
            mixes[c.maskValue - 1] = c.mix;
            hsv[c.maskValue - 1] = c.hsv;
        }
    }
    Material material = RecolorMaterial();
    material.SetTexture("_RecolorMask", Texture(n, 1, mask, TextureFormat::R8));
    material.SetMatrixArray("_MixingMatrices", mixes);
    material.SetVectorArray("_hsvArray", hsv);
    const std::vector<Color> out = Render(material, Texture(n, 1, source), n, 1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        const Color e = cases[i].expected;
        EXPECT_FLOAT_EQ(out[i].r, e.r);
        EXPECT_FLOAT_EQ(out[i].g, e.g);
        EXPECT_FLOAT_EQ(out[i].b, e.b);
        EXPECT_EQ(out[i].a, e.a);
    }
}

TEST(RecolorKernel, RegionsWithoutEntriesAndMissingMaskKeepTheSource) {
    const std::vector<Color> source = {{0.25f, 0.5f, 0.75f, 1}, {1, 0, 0, 1}, {0, 0, 1, 0.5f}};
    Material material = RecolorMaterial();
    // Nothing uploaded yet: every region keeps its texels.
    material.SetTexture("_RecolorMask", Texture(3, 1, {MaskValue(1), MaskValue(2), MaskValue(255)}, TextureFormat::R8));
    EXPECT_EQ(Render(material, Texture(3, 1, source), 3, 1), source);
    // One region's entries: the others (here regions 1 and 254) have none.
    material.SetMatrixArray("_MixingMatrices", {Rows({0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1})});
    // With one entry, regions 1 and 254 lie past the end of both arrays. Region 0 turns white,
    // each of its rows being the constant 1.
    material.SetVectorArray("_hsvArray", {{1, 1, 1, 1}});
    const std::vector<Color> out = Render(material, Texture(3, 1, source), 3, 1);
    EXPECT_EQ(out[0], Color(1, 1, 1, 1));
    EXPECT_EQ(out[1], source[1]);
    EXPECT_EQ(out[2], source[2]);
    material.SetTexture("_RecolorMask", nullptr);
    EXPECT_EQ(Render(material, Texture(3, 1, source), 3, 1), source);
}

TEST(RecolorKernel, MaskIsSampledAtEachTexelsPoint) {
    // A 2 x 1 mask over a 4 x 2 texture: the left half is region 0, the right half none.
    Material material = RecolorMaterial();
    material.SetTexture("_RecolorMask", Texture(2, 1, {MaskValue(1), MaskValue(0)}, TextureFormat::R8));
    // No hsv array is set: the matrix alone still applies. Texel centres lie at 0.125, 0.375,
    // 0.625 and 0.875 of the width, so x = 0 and 1 fall on the mask's left texel.
    material.SetMatrixArray("_MixingMatrices", {Rows({0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0})});
    const Color grey(0.5f, 0.5f, 0.5f, 1);
    const std::vector<Color> out = Render(material, Texture(4, 2, std::vector<Color>(8, grey)), 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out[y * 4 + x], x < 2 ? Color(1, 0, 0, 1) : grey) << x << "," << y;
}

TEST(RecolorKernel, ResultDoesNotDependOnTheThreadCount) {
    const int w = 67, h = 41, regions = 5;
    std::vector<Color> source, mask;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            source.push_back({static_cast<float>((x * 7 + y) % 256) / 255.0f, static_cast<float>((y * 13) % 256) / 255.0f,
                              static_cast<float>((x * y) % 256) / 255.0f, 1});
            // k runs through 0 to 5: neighbours in a row differ in region, and k = 5 uses the last
            // of the five entries.
            mask.push_back(MaskValue((x + 3 * y) % (regions + 1)));
        }
    Material material = RecolorMaterial();
    material.SetTexture("_RecolorMask", Texture(w, h, mask, TextureFormat::R8));
    std::vector<Matrix4x4> mixes;
    std::vector<Vector4> hsv;
    for (int i = 0; i < regions; ++i) {
        mixes.push_back(Rows({-0.5f, 2, -0.5f, 0.1f * i}, {2, -0.5f, -0.5f, -0.2f}, {0.3f, 0.3f, 0.4f, 0}));
        hsv.push_back({0.15f * i, 0.9f, 1.1f, 1});
    }
    material.SetMatrixArray("_MixingMatrices", mixes);
    material.SetVectorArray("_hsvArray", hsv);
    const auto tex = Texture(w, h, source);
    // The worker count outlives this test, so the earlier one is put back before the checks. 41
    // rows do not split evenly over 8 workers.
    const unsigned before = Engine::Gfx::JobSystem::WorkerCount();
    Engine::Gfx::JobSystem::SetWorkerCount(1);
    const std::vector<Color> one = Render(material, tex, w, h);
    Engine::Gfx::JobSystem::SetWorkerCount(8);
    const std::vector<Color> many = Render(material, tex, w, h);
    Engine::Gfx::JobSystem::SetWorkerCount(before);
    EXPECT_EQ(one, many);
    // Without this, two renders that both left the source alone would pass.
    EXPECT_NE(one, source);
}

}  // namespace

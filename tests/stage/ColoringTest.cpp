/*
 * Drives region recolouring from a colour or HSV request to its result: the arrays uploaded to the
 * recolour material and the texels rendered into the target's _BaseMap. The fixture owns the two
 * materials the component works on and records draws, so a test can tell an upload from a render.
 * The matrix tests pin down how a colour pair becomes a mixing matrix: weights that sum to one
 * plus an offset for each output channel, with weight choices that persist in the component.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "StageFixture.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture2D.h"
#include "stage/ColoringMaterial.h"
#include "stage/ColoringTexture.h"

using namespace Engine;
using namespace Engine::Gfx;

namespace {

using Row = Vector4;

std::shared_ptr<Texture2D> Texture(int w, int h, const std::vector<Color>& texels,
                                   TextureFormat format = TextureFormat::RGBA32) {
    auto t = std::make_shared<Texture2D>(w, h, format);
    t->SetPixels(texels);
    t->Apply();
    return t;
}

// Regions are stored as whole steps of 1/255: region i has the value i + 1, and 0 is left for
// texels outside the regions.
Color MaskValue(int k) { return {static_cast<float>(k) / 255.0f, 0, 0, 1}; }

class Coloring : public VornTest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        drawListener = Graphics::AddDrawListener([this](const DrawRecord& r) { draws.push_back(r); });
    }
    void TearDown() override {
        // The listener captures this fixture, so it must be gone before the fixture is destroyed.
        Graphics::RemoveDrawListener(drawListener);
        StageTest::TearDown();
    }

    // A woken ColoringTexture with n regions over a w x 1 source: red texels, the mask marking
    // texel x as region x (none past the last region).
    ColoringTexture* MakeTexture(std::size_t n, int w = 4) {
        GameObject* go = GameObject::Create("character");
        // Activation at the end wakes the component, and waking binds the materials and textures,
        // so they have to be assigned while the object is inactive.
        go->SetActive(false);
        auto* c = go->AddComponent<ColoringTexture>();
        c->targetMat = target;
        c->coloringMat = coloring;
        std::vector<Color> mask;
        // With n = 3 and w = 4 the mask holds 1, 2, 3, 0.
        for (int x = 0; x < w; ++x) mask.push_back(MaskValue(static_cast<std::size_t>(x) < n ? x + 1 : 0));
        c->_RecolorMask = Texture(w, 1, mask, TextureFormat::R8);
        c->sourceTex = Texture(w, 1, std::vector<Color>(static_cast<std::size_t>(w), Color(1, 0, 0, 1)));
        for (std::size_t i = 0; i < n; ++i) c->sourceColors.push_back(Color(1, 0, 0, 1));
        go->SetActive(true);
        return c;
    }
    std::vector<Matrix4x4> Matrices() const { return coloring->GetMatrixArray("_MixingMatrices"); }
    // Null when _BaseMap is unset or holds another kind of texture.
    RenderTexturePtr Result() const { return std::dynamic_pointer_cast<RenderTexture>(target->GetTexture("_BaseMap")); }

    MaterialPtr target = std::make_shared<Material>(nullptr);
    MaterialPtr coloring = std::make_shared<Material>(Shader::Find("Custom/Recolor"));
    std::vector<DrawRecord> draws;
    std::uint64_t drawListener = 0;
};

// Callers pass the three colour rows; resize adds the fourth as a value-initialised row, so the
// last matrix row is checked as well.
void ExpectRows(const Matrix4x4& m, std::vector<Row> rows) {
    rows.resize(4);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(m.GetRow(r), rows[static_cast<std::size_t>(r)]);
    }
}

TEST_F(Coloring, InitialisationBindsButUploadsAndRendersNothing) {
    ColoringTexture* c = MakeTexture(3);
    EXPECT_EQ(coloring->mainTexture(), c->sourceTex);
    EXPECT_EQ(coloring->GetTexture("_RecolorMask"), c->_RecolorMask);
    EXPECT_FALSE(coloring->HasProperty("_hsvArray"));
    EXPECT_FALSE(coloring->HasProperty("_MixingMatrices"));
    RenderTexturePtr result = Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->width(), 4);
    EXPECT_EQ(result->height(), 1);
    EXPECT_EQ(result->depth(), 0);
    EXPECT_EQ(result->format(), RenderTextureFormat::Default);
    EXPECT_TRUE(draws.empty());

    c->ApplyMatrix();  // the identity mixing of every region
    ASSERT_EQ(Matrices().size(), 3u);
    for (const Matrix4x4& m : Matrices()) ExpectRows(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
}

TEST_F(Coloring, PresetChoicesAreCachedPerChannelAcrossRegions) {
    ColoringTexture* c = MakeTexture(3);
    // Each offset is the target minus the weighted reference. For red, (2, -0.5, -0.5) turns the
    // reference into 2 and needs -2 to reach 0, while (-0.5, 2, -0.5) gives -0.5 and needs 0.5, so
    // the smaller correction wins. Green has to reach 1 and takes the first weights with -1.
    c->ChangeColor(Color(1, 0, 0, 1), Color(0, 1, 0, 1), 0);
    ExpectRows(Matrices()[0], {{-0.5f, 2, -0.5f, 0.5f}, {2, -0.5f, -0.5f, -1}, {-0.5f, 2, -0.5f, 0.5f}});
    // Red keeps the weights (-0.5, 2, -0.5) from the first call: they turn the blue reference into
    // -0.5, so reaching 1 takes 1.5. The choice belongs to the output channel, not to the region.
    c->ChangeColor(Color(0, 0, 1, 1), Color(1, 1, 0, 1), 2);
    ExpectRows(Matrices()[2], {{-0.5f, 2, -0.5f, 1.5f}, {2, -0.5f, -0.5f, 1.5f}, {-0.5f, 2, -0.5f, 0.5f}});
    ExpectRows(Matrices()[1], {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(Coloring, MiddleGreyChoosesTheFirstPreset) {
    ColoringTexture* c = MakeTexture(3);
    c->ChangeColor(Color(0.5f, 0.5f, 0.5f, 1), Color(0.9f, 0.1f, 0.3f, 1), 1);
    // Offsets t - 0.5 for every preset: the first wins, for every channel.
    ExpectRows(Matrices()[1], {{2, -0.5f, -0.5f, 0.9f - 0.5f}, {2, -0.5f, -0.5f, 0.1f - 0.5f}, {2, -0.5f, -0.5f, 0.3f - 0.5f}});

}

TEST_F(Coloring, EveryMatrixMapsItsReferenceOntoItsTarget) {
    struct Case {
        Color reference, target;
    } cases[] = {
        {{0.2f, 0.6f, 0.7f, 1}, {0.2f, 0.6f, 0.7f, 1}},  // unchanged colour
        {{0.3f, 0.3f, 0.3f, 1}, {0.3f, 0.3f, 0.3f, 1}},  // a grey onto itself needs no offset
        {{0.9f, 0.1f, 0.4f, 1}, {0.05f, 0.8f, 0.35f, 1}},
        {{0, 0, 0, 1}, {1, 1, 1, 1}},
    };
    for (const Case& k : cases) {
        // A new component for each case, because presets chosen for one colour pair would carry
        // over to the next.
        ColoringTexture* c = MakeTexture(3);
        c->ChangeColor(k.reference, k.target, 2);
        const Matrix4x4 m = Matrices()[2];
        const float t[3] = {k.target.r, k.target.g, k.target.b};
        for (int r = 0; r < 3; ++r) {
            const float mapped = m(r, 0) * k.reference.r + m(r, 1) * k.reference.g + m(r, 2) * k.reference.b + m(r, 3);
            EXPECT_NEAR(mapped, t[r], 1e-6f) << r;
            // Weights that sum to one leave a grey unchanged before the offset is added, which is
            // why a grey mapped onto itself must end with offset 0.
            EXPECT_FLOAT_EQ(m(r, 0) + m(r, 1) + m(r, 2), 1.0f);
        }
        EXPECT_EQ(m.GetRow(3), Row(0, 0, 0, 0));
        if (k.reference == k.target && k.reference.r == k.reference.g && k.reference.g == k.reference.b) {
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(m(r, 3), 0.0f, 1e-6f);
        }
    }
}

TEST_F(Coloring, RegionReferenceMapsOntoTargetInTheRender) {
    ColoringTexture* c = MakeTexture(2);  // texels 0 and 1 are regions, 2 and 3 none
    c->SetColorMask(1);
    c->SetTargetColor(Color(0, 1, 0, 1));
    RenderTexturePtr result = Result();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].shader, "Custom/Recolor");
    EXPECT_EQ(draws[0].destination, result.get());
    // Texel 1 is red 1, so its matrix gives -0.5 + 0.5 = 0, 2 - 1 = 1 and -0.5 + 0.5 = 0. Region 0
    // still mixes by the identity.
    EXPECT_EQ(result->Texels(), (std::vector<Color>{{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}}));

    c->SetTargetHSV(0.5f, 1, 1);  // region 1: green turned half-way round the hue circle
    // Region 0 was given no HSV value and holds (1, 1, 1, 1); a hue of 1 is a full turn and leaves
    // its texel red.
    EXPECT_EQ(coloring->GetVectorArray("_hsvArray"), (std::vector<Vector4>{{1, 1, 1, 1}, {0.5f, 1, 1, 1}}));
    // The matrix stays in force beside the HSV change: red to green to magenta. Half a turn alone
    // would have made the red texel cyan.
    EXPECT_EQ(result->Texels(), (std::vector<Color>{{1, 0, 0, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}}));
    EXPECT_EQ(target->GetTexture("_BaseMap"), result);
}

TEST_F(Coloring, RenderTextureKeepsItsFirstSize) {
    ColoringTexture* c = MakeTexture(3);
    RenderTexturePtr result = Result();
    // The 8 x 2 source is drawn into the 4 x 1 texture made at initialisation. One flat colour
    // keeps the expected texels independent of how the source is sampled.
    c->Coloring(Texture(8, 2, std::vector<Color>(16, Color(0, 0, 1, 1))));
    EXPECT_EQ(Result(), result);
    EXPECT_EQ(result->width(), 4);
    EXPECT_EQ(result->height(), 1);
    EXPECT_EQ(result->Texels(), std::vector<Color>(4, Color(0, 0, 1, 1)));
    EXPECT_EQ(RenderTexture::GetActive(), result);
}

TEST_F(Coloring, OutOfRangeRegionsThrowAndChangeNothing) {
    ColoringTexture* c = MakeTexture(3);
    EXPECT_THROW(c->ChangeHSV(Color(0.5f, 1, 1, 1), 3), std::out_of_range);
    EXPECT_THROW(c->ChangeHSV(Color(0.5f, 1, 1, 1), -1), std::out_of_range);
    // Selecting region 7 does not throw; the range is enforced once a colour is set for it.
    c->SetColorMask(7);
    EXPECT_THROW(c->SetTargetColor(Color(0, 1, 0, 1)), std::out_of_range);
    EXPECT_FALSE(coloring->HasProperty("_hsvArray"));
    EXPECT_FALSE(coloring->HasProperty("_MixingMatrices"));

    // The matrix is computed before it is stored: the presets it chose stay.
    EXPECT_THROW(c->ChangeColor(Color(1, 0, 0, 1), Color(0, 1, 0, 1), 3), std::out_of_range);
    EXPECT_FALSE(coloring->HasProperty("_MixingMatrices"));
    EXPECT_TRUE(draws.empty());
    // Same pair and same rows as region 2 in the caching test, where a successful red to green
    // change came first.
    c->ChangeColor(Color(0, 0, 1, 1), Color(1, 1, 0, 1), 0);
    ExpectRows(Matrices()[0], {{-0.5f, 2, -0.5f, 1.5f}, {2, -0.5f, -0.5f, 1.5f}, {-0.5f, 2, -0.5f, 0.5f}});
}

TEST_F(Coloring, ChangeColorBeforeInitialisationDoesNothing) {
    GameObject* go = GameObject::Create("asleep");
    go->SetActive(false);
    auto* c = go->AddComponent<ColoringTexture>();
    c->coloringMat = coloring;
    c->sourceColors = {Color(1, 0, 0, 1)};
    // Region 0 is within sourceColors, so the call is stopped by the component never having been
    // woken, not by the range check.
    c->ChangeColor(Color(1, 0, 0, 1), Color(0, 1, 0, 1), 0);
    EXPECT_FALSE(coloring->HasProperty("_MixingMatrices"));
    EXPECT_TRUE(draws.empty());
}

// Preset choices are made per colour channel, so three are needed even with a single region.
TEST_F(Coloring, FewerThanThreeRegionsStillComputeMatrices) {
    ColoringTexture* c = MakeTexture(1, 2);
    c->ChangeColor(Color(1, 0, 0, 1), Color(0, 1, 0, 1), 0);
    ASSERT_EQ(Matrices().size(), 1u);
    ExpectRows(Matrices()[0], {{-0.5f, 2, -0.5f, 0.5f}, {2, -0.5f, -0.5f, -1}, {-0.5f, 2, -0.5f, 0.5f}});
    EXPECT_EQ(Result()->Texels(), (std::vector<Color>{{0, 1, 0, 1}, {1, 0, 0, 1}}));
}

TEST_F(Coloring, MaterialRegionsWriteTheirVectors) {
    GameObject* go = GameObject::Create("character");
    go->SetActive(false);
    auto* c = go->AddComponent<ColoringMaterial>();
    c->targetMat = target;
    EXPECT_FALSE(target->HasProperty("_IsColoring"));
    go->SetActive(true);
    EXPECT_EQ(target->GetFloat("_IsColoring"), 1.0f);

    const char* properties[] = {"_SkinColor", "_Color1", "_Color2", "_Color3", "_GradientColor0", "_GradientColor1"};
    // -1 and 6 lie just outside the six properties; p == mask is then never true, and all six must
    // keep their values.
    for (int mask = -1; mask <= 6; ++mask) {
        SCOPED_TRACE(mask);
        // A copy of the material, not a second pointer to it, since SetTargetHSV changes the
        // target in place.
        auto before = std::make_shared<Material>(*target);
        c->SetColorMask(mask);
        // The third component changes with the mask (0.74 for -1, 0.77 for 2), so a write to the
        // wrong property cannot pass for an earlier value.
        c->SetTargetHSV(0.25f, 0.5f, 0.75f + static_cast<float>(mask) / 100);
        for (int p = 0; p < 6; ++p) {
            const Vector4 expected =
                p == mask ? Vector4(0.25f, 0.5f, 0.75f + static_cast<float>(mask) / 100, 1) : before->GetVector(properties[p]);
            EXPECT_EQ(target->GetVector(properties[p]), expected) << properties[p];
        }
    }
    c->SetGradient(0.4f);
    EXPECT_EQ(target->GetFloat("_Gradient"), 0.4f);
    EXPECT_EQ(target->GetFloat("_IsColoring"), 1.0f);
}

}  // namespace

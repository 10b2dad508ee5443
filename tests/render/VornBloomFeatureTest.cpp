/*
 * Renders frames through the pipeline with the bloom feature installed and checks which draws it
 * issues, which shader properties it uploads and what happens to the pixels. The base fixture sets
 * up a volume with bloom settings, a camera, the feature and a probe, and turns each draw into a
 * line of text that tests compare with an expected list. The derived image fixture gives the
 * camera a small target that tests paint before Render and read afterwards. The texture pool is
 * shared state, so the probe confirms within the frame that temporaries were returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FloatReference.h"
#include "RenderFixture.h"
#include "render/VornBloom.h"
#include "render/VornBloomRendererFeature.h"
#include "support/LogCapture.h"

using namespace Engine::Gfx;
using VornSys::VornEffect::VornBloom;

namespace {

// Runs after every other pass of a camera and notes what the pool holds at that point, before the
// pipeline gives back whatever a pass forgot.
class ProbeFeature : public ScriptableRendererFeature {
public:
    // The two counts start at 99 so that a probe which never ran can't be taken for one that found
    // nothing.
    class Probe : public ScriptableRenderPass {
    public:
        void Execute(ScriptableRenderContext&, RenderingData&) override {
            live = RenderTexturePool::Shared().LiveCount();
            held = CommandBuffer::HeldTemporaryCount();
            ++runs;
        }
        std::size_t live = 99, held = 99;
        int runs = 0;
    };
    void Create() override { probe.renderPassEvent = RenderPassEvent::AfterRendering; }
    void AddRenderPasses(ScriptableRenderer& renderer, RenderingData&) override { renderer.EnqueuePass(&probe); }
    Probe probe;
};

// Lists the ids under which the passes hold their temporaries: one copy, eight glow levels and
// three fantasy levels, each level with a down and an up name. A texture held under a name missing
// here is reported as "other".
std::vector<std::string> TextureNames() {
    std::vector<std::string> names = {"_SourceTmp"};
    for (int i = 0; i < 8; ++i) {
        names.push_back("_GlowMipDown" + std::to_string(i));
        names.push_back("_GlowMipUp" + std::to_string(i));
    }
    for (int i = 0; i < 3; ++i) {
        names.push_back("_FantasyBloomMipDown" + std::to_string(i));
        names.push_back("_FantasyBloomMipUp" + std::to_string(i));
    }
    return names;
}

class VornBloomFeature : public VornTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        profile = std::make_shared<VolumeProfile>();
        settings = &profile->Add<VornBloom>();
        volume = std::make_shared<Volume>();
        volume->sharedProfile = profile;
        VolumeManager::Instance().Register(volume);

        camera = std::make_shared<Camera>();
        camera->name = "main";
        // The camera must not clear its target, because the tests paint the target before the
        // frame and the bloom reads it as the scene.
        camera->clearFlags = CameraClearFlags::Nothing;
        RenderPipeline::Current().AddCamera(camera);

        feature = std::make_shared<VornBloomRendererFeature>();
        feature->shader = Shader::Find("Custom/VornBloom");
        ASSERT_NE(feature->shader, nullptr);
        RenderPipeline::Current().AddFeature(feature);
        probe = std::make_shared<ProbeFeature>();
        RenderPipeline::Current().AddFeature(probe);

        // Draws are turned into text while they happen, since a temporary can be named by its id
        // just as long as it is held.
        Listen([this](const DrawRecord& r) { draws.push_back(Describe(r)); });
    }

    // "<pass> <input>><destination> <w>x<h>" plus the extra textures the bloom passes read.
    std::string Describe(const DrawRecord& r) const {
        std::string pass = r.shader == "Hidden/Blit" ? "copy" : "P" + std::to_string(r.pass);
        std::string s = pass + " " + NameOf(r.mainTexture) + ">" + NameOf(r.destination) + " " +
                        std::to_string(r.width) + "x" + std::to_string(r.height);
        // These inputs are global textures that a later draw may replace, so they are read at once
        // too. Pass 3 takes the smaller level, passes 4 and 5 the camera image, and pass 5 the
        // glow as well.
        if (r.shader == "Custom/VornBloom") {
            if (r.pass == 3) s += " low=" + NameOf(Shader::GetGlobalTexture(Shader::PropertyToID("_SourceTexLowMip")).get());
            if (r.pass >= 4) s += " origin=" + NameOf(Shader::GetGlobalTexture(Shader::PropertyToID("_OriginTex")).get());
            if (r.pass == 5) s += " glow=" + NameOf(Shader::GetGlobalTexture(Shader::PropertyToID("_GlowTex")).get());
        }
        return s;
    }
    // Textures are recognised by address. Null is answered first, because it would otherwise match
    // an id whose lookup gives null.
    std::string NameOf(const Texture* t) const {
        if (!t) return "null";
        if (t == camera->ColorTarget().get()) return "camera";
        for (const std::string& n : TextureNames())
            if (CommandBuffer::GetHeldTemporary(Shader::PropertyToID(n)).get() == t) return n;
        return "other";
    }

    void Render() {
        draws.clear();
        RenderPipeline::Current().Render();
    }

    // The numbers were taken by the probe during the last Render. Asking the pool now would miss a
    // leak, as the pipeline has cleaned up by then.
    void ExpectAllReturned() {
        EXPECT_EQ(probe->probe.live, 0u) << "temporaries still handed out after the bloom pass";
        EXPECT_EQ(probe->probe.held, 0u) << "temporaries still held by id after the bloom pass";
    }

    std::shared_ptr<VolumeProfile> profile;
    VornBloom* settings = nullptr;
    VolumePtr volume;
    CameraPtr camera;
    std::shared_ptr<VornBloomRendererFeature> feature;
    std::shared_ptr<ProbeFeature> probe;
    std::vector<std::string> draws;
};

// By default there are two glow levels and a divisor of 3, so 1920x1080 gives 640x360 and then
// half of that. The camera image is copied first because the last pass reads the original while
// writing to the camera. Pass 0 prefilters, 1 shrinks, 3 merges a level with the smaller one, and
// 4 composites.
TEST_F(VornBloomFeature, GlowWithACopyOfTheCameraImage) {
    camera->SetPixelSize(1920, 1080);
    settings->Intensity.Override(1.0f);
    Render();
    const std::vector<std::string> expected = {
        "copy camera>_SourceTmp 1920x1080",
        "P0 _SourceTmp>_GlowMipDown0 640x360",
        "P1 _GlowMipDown0>_GlowMipDown1 320x180",
        "P3 _GlowMipDown0>_GlowMipUp0 640x360 low=_GlowMipDown1",
        "P4 _GlowMipUp0>camera 1920x1080 origin=_SourceTmp",
    };
    EXPECT_EQ(draws, expected);
    ExpectAllReturned();
    EXPECT_EQ(probe->probe.runs, 1);

    // Later frames reuse the pooled textures and their storage: the pass allocates none of its own.
    const std::size_t created = RenderTexturePool::Shared().CreatedCount();
    // Both counts are taken after the first frame, which has filled the pool; equal counts two
    // frames later mean that nothing new was allocated.
    const std::uint64_t blocks = TexelStorage::AllocationCount();
    Render();
    Render();
    EXPECT_EQ(RenderTexturePool::Shared().CreatedCount(), created);
    EXPECT_EQ(TexelStorage::AllocationCount(), blocks);
    ExpectAllReturned();
}

// With IsAllowMSAA on there is no copy, and the passes read the camera target itself. Fantasy
// levels start 640 wide with the height taken from the aspect ratio: 640 / (1080 / 2400) = 1422.2,
// cut to 1422, then 711 and 355. The glow levels use the divisor instead, 1080 / 3 = 360.
TEST_F(VornBloomFeature, FantasticModeOnAPortraitCameraReadingTheTargetDirectly) {
    camera->SetPixelSize(1080, 2400);
    settings->Intensity.Override(1.0f);
    settings->FantasticBloom.Override(true);
    settings->IsAllowMSAA.Override(true);
    Render();
    const std::vector<std::string> expected = {
        "P1 camera>_FantasyBloomMipDown0 640x1422",
        "P1 _FantasyBloomMipDown0>_FantasyBloomMipDown1 320x711",
        "P1 _FantasyBloomMipDown1>_FantasyBloomMipDown2 160x355",
        "P2 _FantasyBloomMipDown2>_FantasyBloomMipUp1 320x711",
        "P2 _FantasyBloomMipUp1>_FantasyBloomMipUp0 640x1422",
        "P0 camera>_GlowMipDown0 360x800",
        "P1 _GlowMipDown0>_GlowMipDown1 180x400",
        "P3 _GlowMipDown0>_GlowMipUp0 360x800 low=_GlowMipDown1",
        "P5 _FantasyBloomMipUp0>camera 1080x2400 origin=camera glow=_GlowMipUp0",
    };
    EXPECT_EQ(draws, expected);
    ExpectAllReturned();
}

// BlurOnly needs no Intensity, which is still at its default of 0 in the first frame. Three steps
// down and two up are followed by a plain copy, which replaces the image rather than adding to it.
TEST_F(VornBloomFeature, BlurOnlyReplacesTheImageWithTheFantasyBlur) {
    camera->SetPixelSize(1920, 1080);
    settings->BlurOnly.Override(true);
    const std::vector<std::string> fantasyFromCopy = {
        "copy camera>_SourceTmp 1920x1080",
        "P1 _SourceTmp>_FantasyBloomMipDown0 640x360",
        "P1 _FantasyBloomMipDown0>_FantasyBloomMipDown1 320x180",
        "P1 _FantasyBloomMipDown1>_FantasyBloomMipDown2 160x90",
        "P2 _FantasyBloomMipDown2>_FantasyBloomMipUp1 320x180",
        "P2 _FantasyBloomMipUp1>_FantasyBloomMipUp0 640x360",
        "copy _FantasyBloomMipUp0>camera 1920x1080",
    };
    Render();
    EXPECT_EQ(draws, fantasyFromCopy);
    ExpectAllReturned();

    settings->FantasticBloom.Override(true);  // blur only wins
    settings->Intensity.Override(1.0f);
    Render();
    EXPECT_EQ(draws, fantasyFromCopy);
    ExpectAllReturned();

    settings->IsAllowMSAA.Override(true);
    Render();
    ASSERT_EQ(draws.size(), 6u);
    EXPECT_EQ(draws[0], "P1 camera>_FantasyBloomMipDown0 640x360");
    EXPECT_EQ(draws[5], "copy _FantasyBloomMipUp0>camera 1920x1080");
    ExpectAllReturned();
}

// Sizes are halved and rounded down, so 135 becomes 67, 33, 16 and 8. The smallest level has no up
// texture of its own: the first upsample takes _GlowMipDown7 as its low input, and each later one
// takes the result before it. Eight levels therefore need seven upsamples.
TEST_F(VornBloomFeature, EightLevelsChainTheirUpsamples) {
    camera->SetPixelSize(1920, 1080);
    settings->Intensity.Override(1.0f);
    settings->Iteration.Override(8);
    settings->RTDownScaling.Override(1.0f);
    Render();
    std::vector<std::string> down, up;
    for (const std::string& d : draws) {
        if (d.rfind("P0 ", 0) == 0 || d.rfind("P1 ", 0) == 0) down.push_back(d);
        if (d.rfind("P3 ", 0) == 0) up.push_back(d);
    }
    const std::vector<std::string> expectedDown = {
        "P0 _SourceTmp>_GlowMipDown0 1920x1080",     "P1 _GlowMipDown0>_GlowMipDown1 960x540",
        "P1 _GlowMipDown1>_GlowMipDown2 480x270",    "P1 _GlowMipDown2>_GlowMipDown3 240x135",
        "P1 _GlowMipDown3>_GlowMipDown4 120x67",     "P1 _GlowMipDown4>_GlowMipDown5 60x33",
        "P1 _GlowMipDown5>_GlowMipDown6 30x16",      "P1 _GlowMipDown6>_GlowMipDown7 15x8",
    };
    EXPECT_EQ(down, expectedDown);
    ASSERT_EQ(up.size(), 7u);
    EXPECT_EQ(up.front(), "P3 _GlowMipDown6>_GlowMipUp6 30x16 low=_GlowMipDown7");
    EXPECT_EQ(up[1], "P3 _GlowMipDown5>_GlowMipUp5 60x33 low=_GlowMipUp6");
    EXPECT_EQ(up.back(), "P3 _GlowMipDown0>_GlowMipUp0 1920x1080 low=_GlowMipUp1");
    EXPECT_EQ(draws.back(), "P4 _GlowMipUp0>camera 1920x1080 origin=_SourceTmp");
    ExpectAllReturned();
}

// With one level there is nothing to upsample, so the composite reads the prefiltered texture
// directly. 200 / 3 is cut to 66.
TEST_F(VornBloomFeature, OneLevelCompositesThePrefilteredLevel) {
    camera->SetPixelSize(300, 200);
    settings->Intensity.Override(1.0f);
    settings->Iteration.Override(1);
    Render();
    const std::vector<std::string> expected = {
        "copy camera>_SourceTmp 300x200",
        "P0 _SourceTmp>_GlowMipDown0 100x66",
        "P4 _GlowMipDown0>camera 300x200 origin=_SourceTmp",
    };
    EXPECT_EQ(draws, expected);
    ExpectAllReturned();
}

// 2 / 10 and 1 / 10 are both cut to 0, and a texture needs at least one pixel each way, so the
// size is raised to 1. The fantasy levels depend on the camera's shape and not its size: 640 / 2 =
// 320.
TEST_F(VornBloomFeature, ACameraSmallerThanTheDivisorStillGetsOnePixelLevels) {
    camera->SetPixelSize(2, 1);
    settings->Intensity.Override(1.0f);
    settings->FantasticBloom.Override(true);
    settings->RTDownScaling.Override(10.0f);
    Render();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[1], "P1 _SourceTmp>_FantasyBloomMipDown0 640x320");
    // Index 6 follows the copy and the five fantasy draws.
    EXPECT_EQ(draws[6], "P0 _SourceTmp>_GlowMipDown0 1x1");
    ExpectAllReturned();
}

// Each step removes the reason before it and adds another: no intensity, a scene view camera,
// post-processing switched off, then an inactive component. The created count of 0 shows that not
// even a temporary was taken from the pool.
TEST_F(VornBloomFeature, NothingIsDrawnWhenThereIsNothingToDo) {
    camera->SetPixelSize(64, 32);
    RenderTexturePtr target = camera->ColorTarget();
    target->Clear(Color(0.9f, 0.95f, 1.0f, 1.0f));
    const std::vector<Color> before = target->Texels();

    Render();  // defaults: Intensity 0
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(target->Texels(), before);

    settings->Intensity.Override(1.0f);
    camera->cameraType = CameraType::SceneView;
    Render();
    EXPECT_TRUE(draws.empty());

    camera->cameraType = CameraType::Game;
    camera->renderPostProcessing = false;
    Render();
    EXPECT_TRUE(draws.empty());

    volume->profile().Get<VornBloom>()->active = false;  // the inactive component is not blended
    camera->renderPostProcessing = true;
    Render();
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(target->Texels(), before);
    EXPECT_EQ(RenderTexturePool::Shared().CreatedCount(), 0u);
}

TEST_F(VornBloomFeature, AFeatureWithoutAShaderLogsAtEachCreationAndDrawsNothing) {
    // The set-up's features are cleared so that the complete one can't draw. Adding the bare
    // feature creates it once and Reload creates it again, hence two equal error lines.
    RenderPipeline::Current().Clear();
    RenderPipeline::Current().AddCamera(camera);
    settings->Intensity.Override(1.0f);
    VornTest::LogCapture log;
    auto bare = std::make_shared<VornBloomRendererFeature>();
    RenderPipeline::Current().AddFeature(bare);
    RenderPipeline::Current().Reload();
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Error,material is Null!", "Error,material is Null!"}));
    Render();
    EXPECT_TRUE(draws.empty());

    // The material made by the first creation is kept by later ones.
    feature->Create();
    MaterialPtr first = feature->material;
    feature->Create();
    EXPECT_EQ(feature->material, first);
    EXPECT_EQ(first->hideFlags, HideFlags::HideAndDontSave);
    EXPECT_EQ(bare->settings.renderPassEvent, RenderPassEvent::AfterRenderingTransparents);
}

TEST_F(VornBloomFeature, UploadsTheSettingsAsShaderProperties) {
    camera->SetPixelSize(1920, 1080);
    settings->Intensity.Override(1.5f);
    settings->Threshold.Override(0.5f);
    settings->tint.Override(Color(1, 0, 0, 1));
    settings->scatter.Override(0.0f);
    settings->BlurOffset.Override(1.25f);
    Render();
    Material& m = *feature->material;
    // The threshold is given in gamma space and uploaded in linear space: 0.5 becomes about 0.214,
    // with a knee of half that.
    const float linearHalf = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    Vector4 bloom = m.GetVector("_Bloom_Params");
    EXPECT_EQ(bloom.x, 1.5f);
    // The tint is divided by its luminance, so that it changes the colour and not the brightness.
    // Pure red has luminance 0.2126729 and is scaled to about 4.7.
    EXPECT_FLOAT_EQ(bloom.y, 1.0f / 0.2126729f);
    EXPECT_EQ(bloom.z, 0.0f);
    EXPECT_EQ(bloom.w, 0.0f);
    Vector4 filtering = m.GetVector("_Filtering_Params");
    // A scatter of 0..1 is mapped to 0.05..0.95, so 0 gives 0.05.
    EXPECT_FLOAT_EQ(filtering.x, 0.05f);
    EXPECT_EQ(filtering.y, 65472.0f);
    EXPECT_FLOAT_EQ(filtering.z, linearHalf);
    EXPECT_FLOAT_EQ(filtering.w, linearHalf * 0.5f);
    EXPECT_EQ(m.GetFloat("_BlurOffset"), 1.25f);
    EXPECT_EQ(m.GetFloat("_LensDirt"), 0.0f);
    EXPECT_FALSE(m.HasVector(Shader::PropertyToID("_LensDirt_Params")));
    EXPECT_FALSE(m.HasFloat(Shader::PropertyToID("_FantasticIntensity"))) << "fantastic values only when on";

    settings->scatter.Override(1.0f);
    settings->tint.Override(Color(0, 0, 0, 1));  // luminance 0: a neutral tint
    settings->FantasticBloom.Override(true);
    settings->FantasticTint.Override(Color(0.25f, 0.5f, 1.0f, 1.0f));
    settings->FantasticIntensity.Override(0.3f);
    settings->FullScreenBloomIntensity.Override(0.4f);
    Render();
    EXPECT_FLOAT_EQ(m.GetVector("_Filtering_Params").x, 0.95f);
    EXPECT_EQ(m.GetVector("_Bloom_Params"), Vector4(1.5f, 1, 1, 1));
    EXPECT_EQ(m.GetColor("_FantasticTint"), Color(0.25f, 0.5f, 1.0f, 1.0f)) << "uploaded as given";
    EXPECT_EQ(m.GetFloat("_FantasticIntensity"), 0.3f);
    EXPECT_EQ(m.GetFloat("_FullScreenBloomIntensity"), 0.4f);

    settings->FantasticBloom.Override(false);  // the fantastic values stay as they were
    settings->FantasticIntensity.Override(0.1f);
    Render();
    // Switching the mode off stops the upload but doesn't erase what the material holds, so 0.3
    // remains and the new 0.1 isn't seen.
    EXPECT_EQ(m.GetFloat("_FantasticIntensity"), 0.3f);
}

TEST_F(VornBloomFeature, AScatterAboveOneIsClampedBeforeItReachesTheShader) {
    camera->SetPixelSize(64, 32);
    // A raw copy is the one way past the parameter's own bounds; rendering the camera alone
    // leaves the blended stack as it is.
    VornBloom& stack = *VolumeManager::Instance().stack().GetComponent<VornBloom>();
    stack.Intensity.setValue(1.0f);
    const struct {
        float scatter, factor;
    } cases[] = {{1.5f, 0.95f}, {-0.5f, 0.05f}};
    for (const auto& c : cases) {
        stack.scatter.CopyValueFrom(FloatParameter(c.scatter));
        // Makes sure that the raw value got past the parameter; otherwise the test would show the
        // parameter's bounds and not the later clamp.
        ASSERT_EQ(stack.scatter.value(), c.scatter);
        RenderPipeline::Current().RenderCamera(*camera);
        // 1.5 is cut to 1, giving 0.05 + 0.9 * 1 = 0.95, and -0.5 is raised to 0, giving 0.05.
        EXPECT_FLOAT_EQ(feature->material->GetVector("_Filtering_Params").x, c.factor) << c.scatter;
    }
}

// params holds the scale in x and y and the offset in z and w; it is left at its default when the
// dirt is not used.
struct DirtCase {
    int dirtW, dirtH;
    float intensity;
    bool used;
    Vector4 params;
};

// The dirt texture keeps its shape and is cropped around its centre. On this 16:9 screen a 2:1
// texture is too wide, so x is scaled by 8/9 and shifted by 1/18; a square one is too tall, so y
// is scaled by 0.5625 and shifted by 0.21875. Equal shapes need neither.
TEST_F(VornBloomFeature, LensDirtIsFittedToTheScreen) {
    camera->SetPixelSize(1920, 1080);
    settings->Intensity.Override(1.0f);
    const float a = 1920.0f / 1080.0f;
    const DirtCase cases[] = {
        {200, 100, 1.0f, true, {a / 2.0f, 1, (1 - a / 2.0f) * 0.5f, 0}},
        {1920, 1080, 2.0f, true, {1, 1, 0, 0}},
        {100, 100, 1.0f, true, {1, 1.0f / a, 0, (1 - 1.0f / a) * 0.5f}},
        {200, 100, 0.0f, false, {}},
    };
    for (const DirtCase& c : cases) {
        // Properties stay on a material once set, so _LensDirt_Params from an earlier case would
        // still be there when the unused case checks for its absence.
        feature->material = nullptr;
        feature->Create();  // a fresh material per case
        auto dirt = std::make_shared<RenderTexture>(c.dirtW, c.dirtH);
        settings->dirtTexture.Override(dirt);
        settings->dirtIntensity.Override(c.intensity);
        Render();
        Material& m = *feature->material;
        EXPECT_EQ(m.GetFloat("_LensDirt"), c.used ? 1.0f : 0.0f);
        EXPECT_EQ(m.HasVector(Shader::PropertyToID("_LensDirt_Params")), c.used);
        if (c.used) {
            EXPECT_EQ(m.GetVector("_LensDirt_Params"), c.params) << c.dirtW << "x" << c.dirtH;
            EXPECT_EQ(m.GetTexture("_LensDirt_Texture"), dirt);
            EXPECT_EQ(m.GetFloat("_LensDirtIntensity"), c.intensity);
        }
    }
    const Vector4 fitted{a / 2.0f, 1, (1 - a / 2.0f) * 0.5f, 0};
    EXPECT_FLOAT_EQ(fitted.x, 8.0f / 9.0f);
    EXPECT_FLOAT_EQ(fitted.z, 1.0f / 18.0f);

    feature->material = nullptr;
    feature->Create();
    settings->dirtTexture.Override(nullptr);  // intensity without a texture
    settings->dirtIntensity.Override(1.0f);
    Render();
    EXPECT_EQ(feature->material->GetFloat("_LensDirt"), 0.0f);
}

// Small images: what the effect does to pixels.
class VornBloomImage : public VornBloomFeature {
protected:
    void SetUp() override {
        VornBloomFeature::SetUp();
        target = std::make_shared<RenderTexture>(64, 32, 0, RenderTextureFormat::ARGBHalf);
        camera->targetTexture = target;
        settings->Intensity.Override(1.0f);
        settings->Threshold.Override(0.5f);
    }
    // The 4 x 4 block covers columns 30..33 and rows 14..17, the exact middle of 64 x 32, so its
    // glow should mirror about both axes.
    void Paint(Color background, Color block) {
        target->Clear(background);
        for (int y = 14; y < 18; ++y)
            for (int x = 30; x < 34; ++x) target->Write(x, y, block);
    }
    RenderTexturePtr target;
};

TEST_F(VornBloomImage, BrightPixelsGlowSymmetricallyAndDimOnesStayPut) {
    Paint(Color(0.1f, 0.1f, 0.1f, 1), Color(1, 1, 1, 1));
    Render();
    auto at = [&](int x, int y) { return target->Load(x, y); };
    EXPECT_GT(at(27, 15).r, 0.11f) << "glow next to the block";
    EXPECT_GT(at(27, 15).r, at(20, 15).r) << "the glow fades with distance";
    EXPECT_GE(at(31, 15).r, 1.0f);
    EXPECT_NEAR(at(2, 2).r, 0.1f, 1e-4) << "far away the image as it was, in the camera's half precision";
    EXPECT_EQ(at(2, 2).a, 1.0f);
    // Walks the left half and compares each pixel with its mirror images, column 63 - x and row 31
    // - y.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_NEAR(at(x, y).r, at(63 - x, y).r, 2e-3) << x << "," << y;
            ASSERT_NEAR(at(x, y).r, at(x, 31 - y).r, 2e-3) << x << "," << y;
        }

    // Everything below the threshold's knee: the image stays as the copy left it.
    settings->Threshold.Override(0.8f);
    // 0.8 is about 0.604 in linear space and the knee about 0.302, so the soft part starts near
    // 0.302. The block's 0.25 lies below it and adds no glow.
    Paint(Color(0.1f, 0.1f, 0.1f, 1), Color(0.25f, 0.25f, 0.25f, 1));
    Render();
    EXPECT_NEAR(at(31, 15).r, 0.25f, 1e-4);
    EXPECT_NEAR(at(10, 10).r, 0.1f, 1e-4);
}

// A highlight beyond what the camera's half floats hold glows like the largest one they hold:
// everywhere at least as bright, and centred on its own pixel.
TEST_F(VornBloomImage, AHighlightBeyondTheHalfRangeGlowsLikeTheLargestHalfAroundItsPixel) {
    constexpr int kW = 96, kH = 48, kX = 46, kY = 22;  // a pixel the glow levels sit evenly around
    target = std::make_shared<RenderTexture>(kW, kH, 0, RenderTextureFormat::ARGBHalf);
    camera->targetTexture = target;
    struct Glow {
        std::vector<float> r;
        double dx = 0, dy = 0;  // centre of the glow around the pixel, from the pixel
    };
    auto glowOf = [&](float value) {
        target->Clear(Color(0, 0, 0, 1));
        target->Write(kX, kY, Color(value, value, value, 1));
        Render();
        Glow g;
        double sum = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float r = target->Load(x, y).r;
                g.r.push_back(r);
                // The lit pixel holds the source highlight, possibly infinite, which would swamp
                // the sums, so it is left out of the centre.
                if ((x == kX && y == kY) || !std::isfinite(r)) continue;
                sum += r;
                g.dx += r * (x - kX);
                g.dy += r * (y - kY);
            }
        g.dx /= sum;
        g.dy /= sum;
        return g;
    };
    // 65504 is the largest finite half float and serves as the reference. 65520 is the smallest
    // value that rounds to infinity in that format, so the loop below starts right at the edge.
    const Glow largest = glowOf(65504.0f);
    EXPECT_NEAR(largest.dx, 0.0, 1e-3);
    EXPECT_NEAR(largest.dy, 0.0, 1e-3);
    for (const float beyond : {65520.0f, 70000.0f, 1e9f, std::numeric_limits<float>::infinity()}) {
        const Glow g = glowOf(beyond);
        for (int i = 0; i < kW * kH; ++i) {
            ASSERT_TRUE(std::isfinite(g.r[i])) << beyond << " at " << i % kW << "," << i / kW;
            ASSERT_GE(g.r[i], largest.r[i]) << beyond << " at " << i % kW << "," << i / kW;
        }
        EXPECT_NEAR(g.dx, 0.0, 1e-3) << beyond;
        EXPECT_NEAR(g.dy, 0.0, 1e-3) << beyond;
    }
}

TEST_F(VornBloomImage, AnHdrCameraKeepsItsRangeThroughTheCopyAndTheFantasyBlur) {
    struct Case {
        const char* name;
        bool blurOnly;
        Color background, block;
        int x, y;
        float atLeast;
    };
    const Case cases[] = {
        {"a highlight keeps its value under its glow", false, Color(0.1f, 0.1f, 0.1f, 1), Color(4, 4, 4, 1), 31, 15, 4.0f},
        {"a uniform bright image stays bright when blurred", true, Color(4, 4, 4, 1), Color(4, 4, 4, 1), 10, 10, 3.99f},
    };
    // The glow is added to the image, so a pixel of 4 can't come out darker, and a blur of a
    // uniform 4 should give 4 again, with 0.01 allowed. An image cut to 1 on the way would fail
    // both.
    for (const Case& c : cases) {
        settings->BlurOnly.Override(c.blurOnly);
        Paint(c.background, c.block);
        Render();
        EXPECT_GE(target->Load(c.x, c.y).r, c.atLeast) << c.name;
        if (c.blurOnly) {
            EXPECT_LE(target->Load(c.x, c.y).r, 4.01f) << c.name;
        }
    }

    // The copy and the fantasy levels take the camera target's format, whatever it is.
    settings->BlurOnly.Override(false);
    settings->FantasticBloom.Override(true);
    std::vector<RenderTextureFormat> formats;
    Listen([&](const DrawRecord& r) {
        // Copies into the camera target are left out, as are the pass 1 draws, which glow and
        // fantasy levels share. What remains is one copy and two fantasy upsamples, the three
        // entries expected.
        const bool copyOfCamera = r.shader == "Hidden/Blit" && r.destination != camera->targetTexture.get();
        const bool fantasyUp = r.shader == "Custom/VornBloom" && r.pass == 2;
        if (copyOfCamera || fantasyUp) formats.push_back(r.destination->format());
    });
    for (RenderTextureFormat format :
         {RenderTextureFormat::Default, RenderTextureFormat::ARGBHalf, RenderTextureFormat::ARGBFloat}) {
        camera->targetTexture = std::make_shared<RenderTexture>(64, 32, 0, format);
        formats.clear();
        Render();
        EXPECT_EQ(formats, std::vector<RenderTextureFormat>(3, format)) << static_cast<int>(format);
    }
}

TEST_F(VornBloomImage, TintAndIntensityScaleTheGlow) {
    settings->IsAllowMSAA.Override(true);
    Paint(Color(0, 0, 0, 1), Color(1, 1, 1, 1));
    Render();
    const Color plain = target->Load(27, 15);
    settings->Intensity.Override(2.0f);
    settings->tint.Override(Color(0, 1, 0, 1));
    Paint(Color(0, 0, 0, 1), Color(1, 1, 1, 1));
    Render();
    const Color green = target->Load(27, 15);
    EXPECT_EQ(green.r, 0.0f);
    EXPECT_EQ(green.b, 0.0f);
    // On a black background pixel (27, 15) holds glow alone. The white tint has luminance 1 at
    // intensity 1, pure green 0.7151522 at intensity 2, so green should grow by 2 / 0.7151522,
    // about 2.8.
    EXPECT_NEAR(green.g, plain.g * 2.0f / 0.7151522f, 0.01f * green.g);
}

TEST_F(VornBloomImage, BlurOnlySoftensAndFantasticVeils) {
    settings->BlurOnly.Override(true);
    Paint(Color(0, 0, 0, 1), Color(1, 1, 1, 1));
    Render();
    // Pixel (31, 15) lies in the block and loses brightness to its surroundings, while (28, 15)
    // lies two columns outside and gains some.
    EXPECT_LT(target->Load(31, 15).r, 0.9f) << "the block is blurred";
    EXPECT_GT(target->Load(28, 15).r, 0.0f);

    settings->BlurOnly.Override(false);
    settings->Intensity.Override(0.0f);
    settings->FantasticBloom.Override(true);
    settings->FullScreenBloomIntensity.Override(0.5f);
    Paint(Color(0.4f, 0.4f, 0.4f, 1), Color(0.4f, 0.4f, 0.4f, 1));
    Render();
    // A uniform image under the veil stays uniform; only the glow terms could add to it.
    EXPECT_NEAR(target->Load(5, 5).r, target->Load(40, 20).r, 1e-3);
}

TEST_F(VornBloomImage, TheGlowAndTheBlurMatchAPlainFloatBloomOfTheSamePasses) {
    // A float camera (so the copy is float too); the glow levels are half floats, whose rounding
    // over the five glow draws keeps the picture within 2e-3 of the all-float one.
    constexpr int kW = 40, kH = 24;
    auto floatTarget = std::make_shared<RenderTexture>(kW, kH, 0, RenderTextureFormat::ARGBFloat);
    camera->targetTexture = floatTarget;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool bright = (x % 9 == 4 && y % 7 == 3);
            floatTarget->Write(x, y, bright ? Color(3.0f, 2.0f, 1.5f, 1) : Color(x / 40.0f, y / 24.0f, 0.3f, 1));
        }
    settings->Intensity.Override(1.2f);
    settings->Threshold.Override(0.6f);
    settings->Iteration.Override(3);
    settings->RTDownScaling.Override(2.0f);
    using VornTest::FloatImage;
    // Render writes over the camera target, so the source has to be copied first.
    const FloatImage S = FloatImage::Of(*floatTarget);
    Render();

    auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    // The test sets neither scatter nor BlurOffset, so 0.7 and 2 have to match their defaults. The
    // mapped scatter is 0.05 + 0.9 * 0.7 = 0.68.
    const float t = linear(0.6f), knee = t * 0.5f, scatter = 0.05f + 0.9f * 0.7f, offset = 2.0f;
    // A colour keeps its hue and is scaled by a factor taken from its brightest channel b. Below t
    // - knee the factor is 0, and from t + knee up it is (b - t) / b. Between them a quadratic
    // takes over: at b = t it gives knee / 4, which is t / 8, so the factor is about 0.125.
    auto threshold = [&](Color c) {
        const float b = std::max({c.r, c.g, c.b});
        float soft = std::clamp(b - t + knee, 0.0f, 2 * knee);
        soft = soft * soft / (4 * knee + 1e-4f);
        const float m = std::max(b - t, soft) / std::max(b, 1e-4f);
        return Color(c.r * m, c.g * m, c.b * m, 1);
    };
    std::vector<FloatImage> down;
    // The prefilter averages four samples, each a quarter of a target texel from the centre on
    // both axes. Negative channels are raised to 0 before the threshold.
    down.push_back(FloatImage::Draw(20, 12, [&](float u, float v) {
        const float dx = 0.25f / 20, dy = 0.25f / 12;
        Color c = (S.Bilinear(u - dx, v - dy) + S.Bilinear(u + dx, v - dy) + S.Bilinear(u - dx, v + dy) +
                   S.Bilinear(u + dx, v + dy)) *
                  0.25f;
        return threshold(Color(std::max(c.r, 0.0f), std::max(c.g, 0.0f), std::max(c.b, 0.0f), 1));
    }));
    for (int i = 1; i < 3; ++i) {
        // in refers into down and must not be used after push_back, which can move the elements;
        // Draw has finished by then.
        const FloatImage& in = down.back();
        const int w = in.w / 2, h = in.h / 2;
        const float hx = VornTest::HalfTexel(in.w, w) * offset, hy = VornTest::HalfTexel(in.h, h) * offset;
        down.push_back(FloatImage::Draw(w, h, [&](float u, float v) { return VornTest::DownTaps(in, u, v, hx, hy); }));
    }
    FloatImage low = down[2];
    for (int k = 1; k >= 0; --k) {
        const FloatImage in = low;
        const float dx = offset * 0.5f / in.w, dy = offset * 0.5f / in.h;
        low = FloatImage::Draw(down[k].w, down[k].h, [&](float u, float v) {
            // A 3 x 3 tent: the weights 4, four times 2 and four times 1 add up to 16, hence the
            // 1/16 below. With offset 2 the taps lie one texel of the smaller level apart.
            Color tent = in.Bilinear(u, v) * 4.0f +
                         (in.Bilinear(u - dx, v) + in.Bilinear(u + dx, v) + in.Bilinear(u, v - dy) +
                          in.Bilinear(u, v + dy)) *
                             2.0f +
                         in.Bilinear(u - dx, v - dy) + in.Bilinear(u + dx, v - dy) + in.Bilinear(u - dx, v + dy) +
                         in.Bilinear(u + dx, v + dy);
            Color c = Color::LerpUnclamped(down[k].Bilinear(u, v), tent * (1.0f / 16.0f), scatter);
            c.a = 1;
            return c;
        });
    }
    const float tint = 1.0f / (0.2126729f + 0.7151522f + 0.072175f);
    const FloatImage expected = FloatImage::Draw(kW, kH, [&](float u, float v) {
        const Color o = S.Bilinear(u, v), g = low.Bilinear(u, v) * (1.2f * tint);
        return Color(o.r + g.r, o.g + g.g, o.b + g.b, o.a);
    });
    EXPECT_LE(VornTest::MaxDifference(*floatTarget, expected), 2e-3f);
    // Guards against a match that means nothing, such as a frame in which no glow was drawn.
    EXPECT_GT(VornTest::MaxDifference(*floatTarget, S), 0.1f) << "the glow shows";

    // Blur only: the fantasy pyramid, in the camera's float format, within float rounding (1e-5).
    floatTarget->UploadTexels(S.px);
    settings->BlurOnly.Override(true);
    Render();
    // The source was uploaded again because the first frame had replaced it with its result. For
    // 40 x 24 the fantasy levels start at 640 by 640 / (40 / 24) = 384.
    const FloatImage blurred =
        VornTest::DualFilter(S, 640, static_cast<int>(640 / (static_cast<float>(kW) / kH)), 3, offset);
    const FloatImage blurExpected = FloatImage::Draw(kW, kH, [&](float u, float v) { return blurred.Bilinear(u, v); });
    EXPECT_LE(VornTest::MaxDifference(*floatTarget, blurExpected), 1e-5f);
}

TEST_F(VornBloomImage, ResultsDoNotDependOnTheThreadCount) {
    settings->FantasticBloom.Override(true);
    settings->Iteration.Override(4);
    settings->dirtTexture.Override(std::make_shared<RenderTexture>(16, 8, 0, RenderTextureFormat::ARGBFloat));
    std::static_pointer_cast<RenderTexture>(settings->dirtTexture.value())->Clear(Color(0.5f, 1, 0.25f, 1));
    settings->dirtIntensity.Override(2.0f);
    Paint(Color(0.1f, 0.2f, 0.3f, 1), Color(3, 2, 1, 1));
    JobSystem::SetWorkerCount(1);
    Render();
    const std::vector<Color> single = target->Texels();
    for (unsigned threads : {2u, 6u, 0u}) {
        JobSystem::SetWorkerCount(threads);
        // The target is both input and output, so it is painted again before each run; otherwise
        // the glow would build up on the last result.
        Paint(Color(0.1f, 0.2f, 0.3f, 1), Color(3, 2, 1, 1));
        Render();
        EXPECT_EQ(target->Texels(), single) << threads << " threads";
    }
    JobSystem::SetWorkerCount(0);
}


}  // namespace

/*
 * Checks the dual Kawase blur from the outside: which draws it issues, which pool textures it
 * keeps or gives back, and what picture comes out. The DualKawase fixture listens to draws and
 * turns each one into a Draw record, from which the tests read level sizes and order. The picture
 * tests use flat images, a mirrored point, runs with different worker counts and the float
 * reference filter. A second fixture leaves out the render layer's setup and steps frames itself
 * to watch idle memory. Pool and worker count are shared by the whole process, so both fixtures
 * reset them before a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloatReference.h"
#include "RenderFixture.h"
#include "render/DualKawaseBlur.h"
#include "support/EngineTest.h"

using namespace Engine::Gfx;

namespace {

// The destination is a borrowed pointer. ExpectLevelsGivenBack still dereferences it after the
// blur has returned, so it relies on the pool keeping released texture objects alive, even with
// their storage freed.
struct Draw {
    std::string what;  // "copy", "down", "up"
    const RenderTexture* destination;
    int width, height;
};

class DualKawase : public VornTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The base SetUp has to run first, as it cleans the render state. Capturing this is sound
        // because RenderTest::TearDown removes the listener before the fixture is destroyed.
        Listen([this](const DrawRecord& r) {
            // Any shader other than Hidden/Blit is taken for the blur, and any of its passes other
            // than 0 for an upsample, so a foreign draw in a test would be counted as a level.
            std::string what = r.shader == "Hidden/Blit" ? "copy" : (r.pass == 0 ? "down" : "up");
            draws.push_back({what, r.destination, r.width, r.height});
        });
    }
    // Keeps the order of drawing, so comparing with a list checks the sequence as well as the
    // sizes.
    std::vector<std::string> Sizes(const std::string& what) const {
        std::vector<std::string> out;
        for (const Draw& d : draws)
            if (d.what == what) out.push_back(std::to_string(d.width) + "x" + std::to_string(d.height));
        return out;
    }
    // Built directly and not taken from the pool, so a source does not add to the LiveCount the
    // tests compare. The float format keeps the input colours from being rounded to 8 bits.
    static RenderTexturePtr Source(int w, int h, Color c = Color(0.5f, 0.5f, 0.5f, 1)) {
        auto rt = std::make_shared<RenderTexture>(w, h, 0, RenderTextureFormat::ARGBFloat);
        rt->Clear(c);
        return rt;
    }
    // The levels a call drew into are back in the pool with their storage freed.
    void ExpectLevelsGivenBack(const RenderTexture* output) const {
        for (const Draw& d : draws) {
            // The output is skipped because it is still out when this is called; every other
            // destination must be back.
            if (d.destination == output) continue;
            EXPECT_FALSE(RenderTexturePool::Shared().IsLive(d.destination)) << d.what;
            EXPECT_FALSE(d.destination->IsCreated()) << d.what;
        }
    }
    std::vector<Draw> draws;
};

TEST_F(DualKawase, PyramidSizesFollowTheDivisorAndHalve) {
    DualKawaseBlur blur;
    blur.Iteration = 4;
    blur.RTDownScaling = 2;
    blur.BlurRadius = 1;
    RenderTexturePtr out = blur.BlurTexture(Source(1920, 1080));
    // The first level is 1920/2 x 1080/2 and each next one is halved with the fraction dropped, so
    // 135 gives 67. Four levels need three up passes, since the smallest level is where the climb
    // starts. With the copy in and the copy out that makes nine draws.
    EXPECT_EQ(Sizes("down"), (std::vector<std::string>{"960x540", "480x270", "240x135", "120x67"}));
    EXPECT_EQ(Sizes("up"), (std::vector<std::string>{"240x135", "480x270", "960x540"}));
    EXPECT_EQ(Sizes("copy"), (std::vector<std::string>{"960x540", "1920x1080"}));
    EXPECT_EQ(out->width(), 1920);
    EXPECT_EQ(out->height(), 1080);
    EXPECT_EQ(draws.front().what, "copy");
    EXPECT_EQ(draws.back().destination, out.get());
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 1u) << "only the result stays out";
    ExpectLevelsGivenBack(out.get());
    EXPECT_EQ(blur.Mat->GetFloat("_Offset"), 1.0f);
    EXPECT_EQ(blur.Mat->shader()->name(), "Custom/DualKawaseBlur");
}

TEST_F(DualKawase, LevelsNeverFallBelowOnePixel) {
    DualKawaseBlur blur;
    blur.Iteration = 8;
    blur.RTDownScaling = 1;
    blur.BlurTexture(Source(100, 60));
    // The height runs 60, 30, 15, 7, 3, 1 and would then be 0, which is raised to 1. Width and
    // height are held separately: 3x1 is followed by 1x1.
    EXPECT_EQ(Sizes("down"),
              (std::vector<std::string>{"100x60", "50x30", "25x15", "12x7", "6x3", "3x1", "1x1", "1x1"}));
    EXPECT_EQ(Sizes("up").size(), 7u);

    // The listener keeps appending for the whole test, so without this the first blur's eight down
    // passes would show up in the next list.
    draws.clear();
    DualKawaseBlur tiny;
    tiny.Iteration = 2;
    tiny.RTDownScaling = 100;  // larger than the source: a one-pixel first level
    tiny.BlurTexture(Source(8, 8));
    EXPECT_EQ(Sizes("down"), (std::vector<std::string>{"1x1", "1x1"}));
}

TEST_F(DualKawase, OneLevelIsACopyOfTheDownsample) {
    DualKawaseBlur blur;
    blur.Iteration = 1;
    blur.RTDownScaling = 2;
    blur.BlurRadius = 1;
    RenderTexturePtr out = blur.BlurTexture(Source(16, 8));
    // Copy to 8x4, down pass to 8x4, copy to 16x8. With a single level there is no smaller one to
    // climb from, so the final copy reads the down pass directly.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].what, "down");
    EXPECT_TRUE(Sizes("up").empty());
    EXPECT_EQ(draws[2].what, "copy");
    EXPECT_EQ(draws[2].destination, out.get());
    ExpectLevelsGivenBack(out.get());
}

TEST_F(DualKawase, IterationIsCutToSixteen) {
    DualKawaseBlur blur;
    blur.Iteration = 20;
    blur.RTDownScaling = 1;
    blur.BlurTexture(Source(64, 64));
    // The limit is written back to the public field, so a caller who set 20 reads 16 afterwards.
    // From 64 the size reaches 1x1 at the seventh level and the remaining nine stay there.
    EXPECT_EQ(blur.Iteration, 16);
    EXPECT_EQ(Sizes("down").size(), 16u);
    EXPECT_EQ(Sizes("up").size(), 15u);
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 1u);
}

// The result belongs to the blur and is drawn into again by the next call, so a caller holding the
// earlier pointer sees the new picture. Its size is set by the first call: a 64x16 source still
// ends up in the 32x32 texture.
TEST_F(DualKawase, TheRenderTextureFormKeepsOneResult) {
    DualKawaseBlur blur;
    blur.Iteration = 3;
    blur.RTDownScaling = 2;
    RenderTexturePtr first = blur.BlurTexture(Source(32, 32));
    const std::size_t created = RenderTexturePool::Shared().CreatedCount();
    RenderTexturePtr second = blur.BlurTexture(Source(32, 32));
    EXPECT_EQ(second, first);
    EXPECT_EQ(RenderTexturePool::Shared().CreatedCount(), created) << "levels come back from the pool";
    RenderTexturePtr third = blur.BlurTexture(Source(64, 16));  // another size: the result is kept as it is
    EXPECT_EQ(third, first);
    EXPECT_EQ(third->width(), 32);
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 1u);
}

TEST_F(DualKawase, DestroyingTheBlurGivesItsResultBack) {
    // Declared outside the block so that the texture object outlives the blur. Holding the pointer
    // keeps the object but not its pool lease or its storage.
    RenderTexturePtr kept;
    {
        DualKawaseBlur blur;
        blur.Iteration = 2;
        blur.RTDownScaling = 2;
        kept = blur.BlurTexture(Source(32, 32));
        ASSERT_TRUE(RenderTexturePool::Shared().IsLive(kept.get()));
    }
    EXPECT_FALSE(RenderTexturePool::Shared().IsLive(kept.get()));
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 0u);
    EXPECT_FALSE(kept->IsCreated()) << "its storage is freed with it";

    DualKawaseBlur unused;  // never called: nothing to give back
}

// Unlike the render texture form, ownership passes to the caller here: two calls leave two live
// temporaries, and each must go through ReleaseTemporary before the count is back to 0.
TEST_F(DualKawase, TheTextureFormHandsOutANewTemporaryEachCall) {
    DualKawaseBlur blur;
    blur.Iteration = 2;
    blur.RTDownScaling = 2;
    auto tex = std::make_shared<Texture2D>(16, 8, TextureFormat::RGBA32);
    std::vector<Color> pixels(16 * 8, Color(0.25f, 0.5f, 0.75f, 1));
    tex->SetPixels(pixels);
    tex->Apply();
    RenderTexturePtr a = blur.BlurTexture(tex);
    RenderTexturePtr b = blur.BlurTexture(tex);
    EXPECT_NE(a, b);
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 2u);
    EXPECT_TRUE(RenderTexturePool::Shared().IsLive(a.get()));
    EXPECT_NEAR(a->Load(3, 3).g, 0.5f, 1.0f / 255.0f);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 0u);
}

TEST_F(DualKawase, BlurKeepsFlatImagesAndSpreadsAPointSymmetrically) {
    DualKawaseBlur blur;
    blur.Iteration = 3;
    blur.RTDownScaling = 1;
    blur.BlurRadius = 1.5f;
    // A filter whose weights add up to one leaves a flat image alone. In the reference filter they
    // do: (4 + 4) / 8 going down and (4 + 2 * 4) / 12 going up. The tolerance is one 8-bit step.
    RenderTexturePtr flat = blur.BlurTexture(Source(32, 32, Color(0.6f, 0.3f, 0.1f, 1)));
    for (const Color& c : flat->Texels()) {
        ASSERT_NEAR(c.r, 0.6f, 1.0f / 255.0f);
        ASSERT_NEAR(c.b, 0.1f, 1.0f / 255.0f);
    }

    DualKawaseBlur point;
    point.Iteration = 3;
    point.RTDownScaling = 1;
    point.BlurRadius = 1.5f;
    RenderTexturePtr src = Source(32, 32, Color(0, 0, 0, 1));
    // The 2x2 block sits exactly in the middle of the 32x32 image, as mirroring by 31 - x swaps 15
    // and 16. A single pixel would have no such mirror image and the symmetry checks below would
    // fail.
    for (int y = 15; y < 17; ++y)
        for (int x = 15; x < 17; ++x) src->Write(x, y, Color(1, 1, 1, 1));
    RenderTexturePtr out = point.BlurTexture(src);
    EXPECT_LT(out->Load(15, 15).r, 0.9f);
    EXPECT_GT(out->Load(11, 15).r, 0.0f) << "spread beyond the point";
    EXPECT_GE(out->Load(15, 15).r, out->Load(12, 15).r);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_NEAR(out->Load(x, y).r, out->Load(31 - x, y).r, 1.0f / 255.0f) << x << "," << y;
            // The same loop with the indices swapped covers the mirror between top and bottom.
            ASSERT_NEAR(out->Load(y, x).r, out->Load(y, 31 - x).r, 1.0f / 255.0f) << x << "," << y;
        }

    DualKawaseBlur none;  // radius 0: every tap on the pixel centre, a plain resample
    none.Iteration = 2;
    none.RTDownScaling = 1;
    none.BlurRadius = 0;
    RenderTexturePtr same = none.BlurTexture(Source(8, 8, Color(0.2f, 0.4f, 0.6f, 1)));
    EXPECT_NEAR(same->Load(4, 4).g, 0.4f, 1.0f / 255.0f);
}

TEST_F(DualKawase, ResultsDoNotDependOnTheThreadCount) {
    RenderTexturePtr src = Source(97, 53, Color(0, 0, 0, 1));
    for (int i = 0; i < 97; i += 7) src->Write(i, (i * 13) % 53, Color(1, 0.5f, 0.25f, 1));
    // Each run has its own blur, so no result texture is shared between runs. The lambda returns
    // by value, which copies the texels out before the blur's destructor gives their storage back.
    auto run = [&](unsigned threads) {
        JobSystem::SetWorkerCount(threads);
        DualKawaseBlur blur;
        blur.Iteration = 4;
        blur.RTDownScaling = 1.5f;
        blur.BlurRadius = 2.5f;
        return blur.BlurTexture(src)->Texels();
    };
    const std::vector<Color> one = run(1);
    // Compared for equality with the single-worker run, without tolerance; 0 asks for the default
    // worker count.
    for (unsigned threads : {2u, 6u, 0u}) EXPECT_EQ(run(threads), one) << threads << " threads";
    JobSystem::SetWorkerCount(0);
}

TEST_F(DualKawase, MatchesAPlainFloatBlurOfTheSamePasses) {
    // A float source; the blur's own levels are 8-bit, so each of its eight draws may round by
    // half a step: the picture stays within 2/255 of the all-float one.
    constexpr int kW = 29, kH = 18;
    RenderTexturePtr src = Source(kW, kH, Color(0, 0, 0, 1));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            src->Write(x, y, Color((x * 7 % 11) / 10.0f, (y * 5 % 7) / 6.0f, (x + y) % 3 == 0 ? 1.0f : 0.2f, 1));
    const float radius = 1.5f;
    DualKawaseBlur blur;
    blur.Iteration = 3;
    blur.RTDownScaling = 1.5f;
    blur.BlurRadius = radius;
    RenderTexturePtr out = blur.BlurTexture(src);

    using VornTest::FloatImage;
    const FloatImage source = FloatImage::Of(*src);
    // Truncated like the blur's own first level: 29 / 1.5 gives 19 and 18 / 1.5 gives 12, so the
    // three levels are 19x12, 9x6 and 4x3. The reference then follows the same order of copy,
    // pyramid and copy back.
    int w = static_cast<int>(kW / 1.5f), h = static_cast<int>(kH / 1.5f);
    FloatImage level = FloatImage::Draw(w, h, [&](float u, float v) { return source.Bilinear(u, v); });
    const FloatImage up = VornTest::DualFilter(level, w, h, 3, radius);
    const FloatImage expected = FloatImage::Draw(kW, kH, [&](float u, float v) { return up.Bilinear(u, v); });
    // MaxDifference returns infinity when the texel counts differ, so an output of the wrong size
    // fails here too.
    EXPECT_LE(VornTest::MaxDifference(*out, expected), 2.0f / 255.0f);
}

TEST_F(DualKawase, RefusesSettingsItCannotDraw) {
    struct Case {
        const char* name;
        int iteration;
        float downScaling;
        bool source;
    };
    // NaN has a row of its own because comparisons such as NaN <= 0 are false, so a plain range
    // test would let it pass.
    const Case cases[] = {{"no source", 2, 2, false}, {"iteration 0", 0, 2, true}, {"divisor 0", 2, 0, true},
                          {"negative divisor", 2, -1, true}, {"NaN divisor", 2, std::nanf(""), true}};
    for (const Case& c : cases) {
        DualKawaseBlur blur;
        blur.Iteration = c.iteration;
        blur.RTDownScaling = c.downScaling;
        // The typed null pointer still selects the render texture overload.
        RenderTexturePtr src = c.source ? Source(8, 8) : nullptr;
        EXPECT_THROW(blur.BlurTexture(src), std::invalid_argument) << c.name;
    }
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 0u);

    // Holding the shader keeps it alive while it is unregistered, so the same object can be
    // registered again for later tests. The settings below are valid, which leaves the missing
    // shader as the reason for the throw.
    const ShaderPtr kept = Shader::Find("Custom/DualKawaseBlur");
    ASSERT_NE(kept, nullptr);
    Shader::Unregister("Custom/DualKawaseBlur");
    DualKawaseBlur blur;
    blur.Iteration = 1;
    blur.RTDownScaling = 1;
    EXPECT_THROW(blur.BlurTexture(Source(4, 4)), std::runtime_error);
    Shader::Register(kept);
    // This blur is still in scope, so a result texture taken before the throw would be counted
    // here.
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 0u);
}

// The frame loop on its own, with no camera pipeline: a blur drawn from a component or a task.
class DualKawaseInFrameLoop : public VornTest::EngineTest {
protected:
    // Idle blocks and free temporaries left by earlier tests would count against the limits below,
    // so both stores are emptied before the first frame.
    void SetUp() override {
        EngineTest::SetUp();
        CommandBuffer::ReleaseAllTemporaries();
        RenderTexturePoolAccess::Reset(RenderTexturePool::Shared());
        TexelStorage::TrimPool();
        JobSystem::SetWorkerCount(0);
    }
    void TearDown() override {
        RenderTexturePoolAccess::Reset(RenderTexturePool::Shared());
        TexelStorage::TrimPool();
        EngineTest::TearDown();
    }
};

// One blur a frame of a source whose size changes every frame (a resized window, a new picture):
// what the levels and the sources give back is freed again, so the memory held idle levels off.
TEST_F(DualKawaseInFrameLoop, IdleMemoryLevelsOffWhenTheSourceSizeChangesEveryFrame) {
    DualKawaseBlur blur;
    blur.Iteration = 4;
    blur.RTDownScaling = 2;
    blur.BlurRadius = 1.5f;
    for (int frame = 1; frame <= 100; ++frame) {
        // Widths run from 964 to 1360 without repeating, so no frame can reuse a level of exactly
        // the previous size. The inner block drops the source before Frame(), so its storage is
        // among what the frame gives back.
        const int width = 960 + 4 * frame;
        {
            auto source = std::make_shared<RenderTexture>(width, 540, 0, RenderTextureFormat::Default);
            source->Clear(Color(0.5f, 0.25f, 1, 1));
            blur.BlurTexture(source);
        }
        Frame();
        // A frame gives back its source, the first level's copy, the levels down and up and the
        // block each draw replaced: less than three times the source's bytes, in nine textures.
        ASSERT_LE(TexelStorage::IdleBytes(), std::size_t{9} * 3 * width * 540 * 4)
            << "frame " << frame << ": more than nine frames of blocks held idle";
        ASSERT_LE(RenderTexturePool::Shared().FreeCount(), 9u * 9u)
            << "frame " << frame << ": more than nine frames of temporaries held idle";
    }
    // Still the texture from the first frame, as later source sizes do not replace it.
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 1u) << "only the blur's own result is out";
}

}  // namespace

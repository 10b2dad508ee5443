/*
 * Exercises the rendering layer from shader properties up to whole frames, on small textures whose
 * pixels can be worked out by hand. A recording shader supplies the passes; blits, command lists
 * and pipeline features run them, and the tests read back texels, a log of pass names or pool
 * counters. The render texture pool, shader globals, pipeline and active target are shared by the
 * process, so the fixtures reset what they use around each test. The frame-pool tests also count
 * frames exactly, so the number of Frame calls before a check matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "support/LogCapture.h"
#include "support/RenderTexturePoolAccess.h"
#include "engine/gfx/Gfx.h"

using namespace Engine::Gfx;

namespace {

// A shader whose passes record what they saw: pass 0 fills with "_Tint", pass 1 adds "_Add" to the
// source sample, pass 2 writes the source's texel shifted right by one.
ShaderPtr MakeTestShader(std::vector<std::string>* log = nullptr) {
    // The ids are static, so the pass lambdas use them without capturing them. They rely on a name
    // keeping its id for the whole run.
    static const int tint = Shader::PropertyToID("_Tint");
    static const int add = Shader::PropertyToID("_Add");
    // Holds a plain pointer to the caller's vector, which must outlive any draw with this shader.
    // A null log turns recording off.
    auto note = [log](const std::string& s) {
        if (log) log->push_back(s);
    };
    std::vector<Shader::Pass> passes;
    passes.push_back({"Fill", [=](PassContext& c) {
                          note("fill");
                          Color t = c.GetColor(tint);
                          c.DrawPixels([t](int, int, float, float) { return t; });
                      }});
    passes.push_back({"Add", [=](PassContext& c) {
                          note("add");
                          TexturePtr src = c.source();
                          float a = c.GetFloat(add);
                          c.DrawPixels([&](int, int, float u, float v) {
                              // With no source bound the sample counts as clear, so the pass
                              // writes just the added amount. Alpha is passed through untouched,
                              // which is why an opaque source still gives alpha 1 in the tests
                              // below.
                              Color s = src ? src->Sample(u, v) : Color::clear();
                              return Color(s.r + a, s.g + a, s.b + a, s.a);
                          });
                      }});
    passes.push_back({"Shift", [=](PassContext& c) {
                          note("shift");
                          TexturePtr src = c.source();
                          // Needs a bound source, unlike "Add". At x = 0 it asks for texel -1, so
                          // it also relies on Load accepting a coordinate outside the texture.
                          c.DrawPixels([&](int x, int y, float, float) { return src->Load(x - 1, y); });
                      }});
    return std::make_shared<Shader>("Test/Recorder", std::move(passes));
}

// The colour is stored through the format, so an 8-bit format would round or clamp it. The float
// default lets tests compare results exactly.
RenderTexturePtr Filled(int w, int h, Color c, RenderTextureFormat f = RenderTextureFormat::ARGBFloat) {
    auto rt = std::make_shared<RenderTexture>(w, h, 0, f);
    rt->Clear(c);
    return rt;
}

class GfxRender : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Tests compare the pool's created, live and free counts with absolute numbers, so each
        // one has to start from an empty pool.
        RenderTexturePoolAccess::Reset(RenderTexturePool::Shared());
        Shader::ClearGlobals();
        RenderPipeline::Current().Clear();
        JobSystem::SetWorkerCount(0);
    }
    void TearDown() override {
        RenderPipeline::Current().Clear();
        // Temporaries still held by command lists go back before the pool is reset; a test may
        // leave some held when an assertion ends it early.
        CommandBuffer::ReleaseAllTemporaries();
        RenderTexturePoolAccess::Reset(RenderTexturePool::Shared());
        // A blit leaves its destination active, so the target is cleared here to keep it from
        // reaching the next test.
        RenderTexture::SetActive(nullptr);
        JobSystem::SetWorkerCount(0);
        EngineTest::TearDown();
    }
};

TEST_F(GfxRender, PropertyIdsAreStableAndDistinct) {
    int a = Shader::PropertyToID("_GlowMipDown0");
    int b = Shader::PropertyToID("_GlowMipUp0");
    EXPECT_NE(a, b);
    EXPECT_EQ(Shader::PropertyToID("_GlowMipDown0"), a);
    EXPECT_EQ(Shader::PropertyName(a), "_GlowMipDown0");
    EXPECT_EQ(Shader::PropertyName(-5), "");
}

TEST_F(GfxRender, MaterialPropertiesByNameAndId) {
    Material m(MakeTestShader());
    int id = Shader::PropertyToID("_Intensity");
    m.SetFloat("_Intensity", 2.5f);
    EXPECT_EQ(m.GetFloat(id), 2.5f);
    m.SetInt(Shader::PropertyToID("_Iteration"), 4);
    EXPECT_EQ(m.GetInt("_Iteration"), 4);
    m.SetColor("_FantasticTint", {0.1f, 0.2f, 0.3f, 0.4f});
    // Colours and vectors share one slot: a value set as a colour reads back as a vector, with r,
    // g, b, a in x, y, z, w order.
    EXPECT_EQ(m.GetVector("_FantasticTint"), Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    auto tex = std::make_shared<Texture2D>(2, 2);
    m.SetTexture("_LensDirt_Texture", tex);
    EXPECT_EQ(m.GetTexture("_LensDirt_Texture"), tex);
    EXPECT_EQ(m.GetFloat("_Missing"), 0.0f);
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);
    // A missing float reads as 0 and a missing texture as null, the same as properties really set
    // to those values. HasProperty is what tells the two apart.
    EXPECT_FALSE(m.HasProperty("_Missing"));
    EXPECT_TRUE(m.HasProperty("_Intensity"));

    Matrix4x4 mat = Matrix4x4::identity();
    // One changed entry makes the second matrix differ from the first, so reading index 1 can't
    // pass by returning element 0. Index 2 lies past the two stored matrices and must report false
    // instead of throwing.
    mat(0, 3) = 0.5f;
    m.SetMatrixArray("_MixingMatrices", {Matrix4x4::identity(), mat});
    Matrix4x4 got;
    ASSERT_TRUE(m.TryGetMatrix(Shader::PropertyToID("_MixingMatrices"), 1, got));
    EXPECT_EQ(got, mat);
    EXPECT_FALSE(m.TryGetMatrix(Shader::PropertyToID("_MixingMatrices"), 2, got));
    m.SetColorArray("_hsvArray", {Color(1, 1, 1, 1), Color(0.5f, 0.25f, 1, 1)});
    EXPECT_EQ(m.GetVectorArray("_hsvArray").at(1), Vector4(0.5f, 0.25f, 1, 1));

    m.EnableKeyword("_BLOOM_HQ");
    EXPECT_TRUE(m.IsKeywordEnabled("_BLOOM_HQ"));
    m.DisableKeyword("_BLOOM_HQ");
    EXPECT_FALSE(m.IsKeywordEnabled("_BLOOM_HQ"));

    Material copy(m);
    copy.SetFloat("_Intensity", 9);
    EXPECT_EQ(m.GetFloat("_Intensity"), 2.5f) << "copies are independent";
}

TEST_F(GfxRender, ShaderRegistryFindsByName) {
    ASSERT_NE(Shader::Find("Hidden/Blit"), nullptr);
    EXPECT_EQ(Shader::Find("Custom/Nothing"), nullptr);
    Shader::Register(MakeTestShader());
    auto s = Shader::Find("Test/Recorder");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->passCount(), 3);
    EXPECT_EQ(s->FindPass("Add"), 1);
    EXPECT_EQ(s->FindPass("Nope"), -1);
    // The three passes have indices 0 to 2. A lookup by an unknown name answers -1, but asking for
    // a pass by an index past the end throws.
    EXPECT_THROW(s->GetPass(3), std::out_of_range);
    // The registry outlives the test, so the shader is removed by hand; the fixture doesn't do it.
    Shader::Unregister("Test/Recorder");
    EXPECT_EQ(Shader::Find("Test/Recorder"), nullptr);
}

TEST_F(GfxRender, BlitRunsTheKernelWithTheSourceBound) {
    Material m(MakeTestShader());
    m.SetFloat("_Add", 0.25f);
    auto src = Filled(8, 4, {0.5f, 0.5f, 0.5f, 1});
    auto dst = std::make_shared<RenderTexture>(8, 4, 0, RenderTextureFormat::ARGBFloat);
    // Pass 1 adds 0.25 to a source of 0.5. Both numbers and their sum, 0.75, are exact in binary,
    // so the texels can be compared without a tolerance. The call also has two lasting effects
    // checked here: the source becomes the material's main texture and the destination stays
    // active.
    Graphics::Blit(src, dst, m, 1);
    EXPECT_EQ(m.mainTexture(), src);
    EXPECT_EQ(RenderTexture::GetActive(), dst);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dst->Load(x, y), Color(0.75f, 0.75f, 0.75f, 1));
}

TEST_F(GfxRender, BlitWithoutPassRunsEveryPassInOrder) {
    std::vector<std::string> log;
    Material m(MakeTestShader(&log));
    m.SetColor("_Tint", {0.1f, 0, 0, 1});
    auto src = Filled(4, 4, Color::white());
    auto dst = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::ARGBFloat);
    // With no pass index the blit runs passes 0, 1 and 2 in turn. The log is the evidence; the
    // final pixels aren't checked.
    Graphics::Blit(src, dst, m);
    EXPECT_EQ(log, (std::vector<std::string>{"fill", "add", "shift"}));
}

TEST_F(GfxRender, KernelMayReadItsOwnDestination) {
    Material m(MakeTestShader());
    auto rt = std::make_shared<RenderTexture>(4, 1, 0, RenderTextureFormat::ARGBFloat);
    for (int x = 0; x < 4; ++x) rt->Write(x, 0, {static_cast<float>(x), 0, 0, 1});
    // The row starts as 0, 1, 2, 3 and must end as 0, 0, 1, 2. If the kernel saw its own fresh
    // writes going left to right, the 0 of the first texel would spread over the whole row, so
    // reads have to see the contents from before the draw.
    Graphics::Blit(rt, rt, m, 2);  // shift right, reading the target itself
    EXPECT_EQ(rt->Load(0, 0).r, 0.0f);
    EXPECT_EQ(rt->Load(1, 0).r, 0.0f);
    EXPECT_EQ(rt->Load(2, 0).r, 1.0f);
    EXPECT_EQ(rt->Load(3, 0).r, 2.0f);
}

TEST_F(GfxRender, CopyBlitCopiesExactlyAndScalesBilinearly) {
    auto src = std::make_shared<Texture2D>(4, 2, TextureFormat::RGBAFloat);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src->SetPixel(x, y, {float(x), float(y), 0, 1});
    // Blits read the device copy, and SetPixel changes just the readable one until Apply is
    // called.
    src->Apply();
    auto same = std::make_shared<RenderTexture>(4, 2, 0, RenderTextureFormat::ARGBFloat);
    Graphics::Blit(src, same);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(same->Load(x, y), src->GetPixel(x, y));
    auto half = std::make_shared<RenderTexture>(2, 1, 0, RenderTextureFormat::ARGBFloat);
    // Each target pixel falls midway between source texels. Pixel 0 has u = 0.25, which is 0.25 *
    // 4 - 0.5 = 0.5 in source texels, so red blends 0 and 1 to 0.5. Pixel 1 has u = 0.75 and lands
    // at 2.5. The single row blends green 0 and 1 to 0.5.
    Graphics::Blit(src, half);
    EXPECT_EQ(half->Load(0, 0), Color(0.5f, 0.5f, 0, 1));
    EXPECT_EQ(half->Load(1, 0), Color(2.5f, 0.5f, 0, 1));
    // An LDR destination clamps.
    auto ldr = std::make_shared<RenderTexture>(4, 2);
    // The source texel at (3, 1) has red 3, which the default 8-bit target stores as 1.
    Graphics::Blit(src, ldr);
    EXPECT_EQ(ldr->Load(3, 1), Color(1, 1, 0, 1));
}

TEST_F(GfxRender, BlitNeedsADestination) {
    Material m(MakeTestShader());
    // The active target is cleared so that no target of any kind is left when the null destination
    // is passed.
    RenderTexture::SetActive(nullptr);
    EXPECT_THROW(Graphics::Blit(Filled(2, 2, Color::white()), nullptr, m, 0), std::invalid_argument);
}

TEST_F(GfxRender, TemporaryPoolReusesByDescriptorAndCounts) {
    auto& pool = RenderTexturePool::Shared();
    auto a = RenderTexture::GetTemporary(64, 32);
    // Same size but another format, so it can't share a texture with the first request and the
    // created count reaches 2.
    auto b = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::DefaultHDR);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.LiveCount(), 2u);
    EXPECT_EQ(pool.CreatedCount(), 2u);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(pool.LiveCount(), 1u);
    EXPECT_EQ(pool.FreeCount(), 1u);
    auto c = RenderTexture::GetTemporary(64, 32);
    EXPECT_EQ(c, a) << "same descriptor: reused";
    EXPECT_EQ(pool.CreatedCount(), 2u);
    // Width and height swapped make a different descriptor even though the texel count is equal,
    // so the free or live 64 x 32 texture doesn't serve and a third one is created.
    auto d = RenderTexture::GetTemporary(32, 64);
    EXPECT_NE(d, a);
    EXPECT_EQ(pool.CreatedCount(), 3u);
    // Storage freed after release is made again on the next get.
    RenderTexture::ReleaseTemporary(c);
    // Frees the storage of a texture that already sits in the pool. The pool keeps the object, so
    // the next request must return the same pointer with its storage made anew.
    c->Release();
    auto e = RenderTexture::GetTemporary(64, 32);
    EXPECT_EQ(e, c);
    EXPECT_TRUE(e->IsCreated());
    // a, c and e are one and the same texture, so it is released once, as e. With b and d that
    // leaves three free textures, matching the three created.
    for (auto& t : {b, d, e}) RenderTexture::ReleaseTemporary(t);
    EXPECT_EQ(pool.LiveCount(), 0u);
    EXPECT_EQ(pool.FreeCount(), 3u);
}

TEST_F(GfxRender, IdleTemporariesAgeOutOnceAFrame) {
    auto& pool = RenderTexturePool::Shared();
    auto t = RenderTexture::GetTemporary(16, 16);
    RenderTexture::ReleaseTemporary(t);
    // Gives the texel block back while the texture object stays in the render texture pool. The
    // count is read after this, so the next request has to be served by that block and not by a
    // new allocation.
    t->Release();
    const std::uint64_t allocations = TexelStorage::AllocationCount();
    // Storage given back is taken again for the same size and format without a new block.
    auto again = RenderTexture::GetTemporary(16, 16);
    EXPECT_EQ(again, t);
    EXPECT_EQ(TexelStorage::AllocationCount(), allocations);
    // The block is recycled, so whatever its last user wrote has to be wiped before the texture is
    // handed out.
    EXPECT_EQ(again->Load(3, 3), Color::clear()) << "re-made storage starts cleared";
    RenderTexture::ReleaseTemporary(again);
    // Eight frames of idling are allowed; the ninth EndFrame, called after the loop, drops the
    // texture. The same limit is checked through the frame loop below.
    for (int frame = 0; frame < 8; ++frame) pool.EndFrame();
    EXPECT_EQ(pool.FreeCount(), 1u) << "kept while used within a few frames";
    pool.EndFrame();
    EXPECT_EQ(pool.FreeCount(), 0u);
}

// The frame loop ages the pools of temporaries and of texel blocks once per frame, whatever
// renders: with no camera pipeline at all, or with one that renders a camera in the same frame.
struct FramePoolCase {
    const char* name;
    bool withCamera;
};

class GfxFramePools : public VornTest::EngineTest, public ::testing::WithParamInterface<FramePoolCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RenderTexturePoolAccess::Reset(RenderTexturePool::Shared());
        // Idle texel blocks are shared by the process and compared in absolute bytes, so leftovers
        // from earlier tests have to go first.
        TexelStorage::TrimPool();
        JobSystem::SetWorkerCount(0);
    }
    void TearDown() override {
        // Guarded so that tear-down doesn't ask for the pipeline in the case that runs without
        // one.
        if (camera) RenderPipeline::Current().RemoveCamera(camera);
        RenderTexturePoolAccess::Reset(RenderTexturePool::Shared());
        TexelStorage::TrimPool();
        EngineTest::TearDown();
    }
    // The pipeline is only touched where the case asks for it: a program without one never makes it.
    void RenderACameraEachFrame() {
        camera = std::make_shared<Camera>();
        RenderPipeline::Current().AddCamera(camera);
        Frame();  // the camera's own colour target is made here, once
        // Drops blocks that the first rendered frame may have left idle, which would otherwise be
        // counted in the byte totals the tests compare.
        TexelStorage::TrimPool();
    }
    // Null in the case without a camera. Otherwise the test shares ownership with the pipeline
    // until TearDown.
    CameraPtr camera;
};

TEST_P(GfxFramePools, IdleMemoryIsKeptEightFramesAndFreedOnTheNinth) {
    if (GetParam().withCamera) RenderACameraEachFrame();
    { Texture2D picture(1920, 1080); }  // its device and readable copies go back to the pool
    auto temporary = RenderTexture::GetTemporary(1920, 1080, 0, RenderTextureFormat::DefaultHDR);
    RenderTexture::ReleaseTemporary(temporary);
    // Leaves the pool as the texture's owner. With this handle still alive, dropping the texture
    // from the pool on the ninth frame wouldn't destroy it or return its storage.
    temporary.reset();
    const std::size_t given = TexelStorage::IdleBytes();
    // Two blocks of 1920 x 1080 texels at 4 bytes each make 16,588,800 bytes. The temporary's own
    // storage isn't in this sum, because it still belongs to a texture waiting in the other pool.
    EXPECT_EQ(given, std::size_t{1920} * 1080 * 4 * 2);
    EXPECT_EQ(RenderTexturePool::Shared().FreeCount(), 1u);
    for (int frame = 1; frame <= 8; ++frame) {
        Frame();
        ASSERT_EQ(TexelStorage::IdleBytes(), given) << "frame " << frame << ": kept while it may be used again";
        ASSERT_EQ(RenderTexturePool::Shared().FreeCount(), 1u) << "frame " << frame;
    }
    // The ninth frame frees the picture's two 4-byte-per-texel blocks and drops the pooled
    // temporary, whose single 8-byte-per-texel block becomes idle. The byte total is therefore the
    // same 16,588,800 before and after, though the memory behind it is different; the free count
    // shows the change.
    Frame();
    EXPECT_EQ(RenderTexturePool::Shared().FreeCount(), 0u);
    // The dropped temporary's storage is now idle in turn, and ages out the same way.
    EXPECT_EQ(TexelStorage::IdleBytes(), std::size_t{1920} * 1080 * 8);
    // The temporary's block began its idle time on the frame just run, so it needs nine more
    // frames of its own.
    Frame(9);
    EXPECT_EQ(TexelStorage::IdleBytes(), 0u);
}

// One picture of a new size every frame, as a loader of outside pictures makes them: the memory
// held idle stops growing once the oldest blocks age out.
TEST_P(GfxFramePools, IdleMemoryLevelsOffWhenEachFrameDropsATextureOfANewSize) {
    if (GetParam().withCamera) RenderACameraEachFrame();
    for (int frame = 1; frame <= 100; ++frame) {
        // Widths run from 644 to 1040 in steps of 4, so no two frames ask for the same size and an
        // idle block never fits a later picture exactly.
        const int width = 640 + 4 * frame;
        { Texture2D picture(width, 360); }  // two blocks: the device and the readable copy
        Frame();
        // At most nine frames' pictures may be held, two blocks each, and none is wider than the
        // current one. At frame 100 the limit is 9 * 2 * 1040 * 360 * 4 = 26,956,800 bytes;
        // without ageing, the total would pass it.
        ASSERT_LE(TexelStorage::IdleBytes(), std::size_t{9} * 2 * width * 360 * 4)
            << "frame " << frame << ": more than nine frames of pictures held idle";
    }
}

// The case name becomes part of the test name, so each must be unique and made of plain letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Frames, GfxFramePools,
                         ::testing::Values(FramePoolCase{"WithoutAPipeline", false},
                                           FramePoolCase{"WithACameraRendering", true}),
                         [](const ::testing::TestParamInfo<FramePoolCase>& info) { return info.param.name; });

TEST_F(GfxRender, ReleasingAForeignOrTwiceReleasedTextureOnlyWarns) {
    VornTest::LogCapture logs;
    auto t = RenderTexture::GetTemporary(8, 8);
    RenderTexture::ReleaseTemporary(t);
    RenderTexture::ReleaseTemporary(t);
    RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(8, 8));
    RenderTexture::ReleaseTemporary(nullptr);
    // The first release is valid. The repeat, the texture the pool never handed out and the null
    // each add one warning.
    EXPECT_EQ(logs.Warnings().size(), 3u);
    // The repeated release must not list the texture twice, or two later requests could be given
    // the same texture.
    EXPECT_EQ(RenderTexturePool::Shared().FreeCount(), 1u);
}

TEST_F(GfxRender, CommandListRunsInRecordedOrder) {
    std::vector<std::string> log;
    auto mat = std::make_shared<Material>(MakeTestShader(&log));
    mat->SetColor("_Tint", {0.2f, 0.2f, 0.2f, 1});
    mat->SetFloat("_Add", 0.5f);
    int tmp = Shader::PropertyToID("_CmdTemp");
    int level = Shader::PropertyToID("_CmdLevel");
    auto target = Filled(4, 4, Color::clear());

    CommandBuffer cmd("Test");
    // Recording uses the property id as a name for the temporary. The real texture is taken from
    // the pool when the list is executed, so the id can be used as a target and a source before
    // any texture exists.
    cmd.GetTemporaryRT(tmp, 4, 4, 0, FilterMode::Bilinear, RenderTextureFormat::ARGBFloat);
    cmd.SetRenderTarget(tmp);
    cmd.DrawFullScreen(mat, 0);                                  // tmp = 0.2
    cmd.SetGlobalFloat(level, 3.0f);
    cmd.Blit(tmp, RenderTargetIdentifier::CameraTarget(), mat, 1);  // target = 0.7
    cmd.ReleaseTemporaryRT(tmp);
    EXPECT_EQ(cmd.CommandKinds(),
              (std::vector<CommandBuffer::Kind>{CommandBuffer::Kind::GetTemporaryRT, CommandBuffer::Kind::SetRenderTarget,
                                                CommandBuffer::Kind::DrawFullScreen, CommandBuffer::Kind::SetGlobalFloat,
                                                CommandBuffer::Kind::Blit, CommandBuffer::Kind::ReleaseTemporaryRT}));
    EXPECT_TRUE(log.empty()) << "recording draws nothing";

    // The argument stands for CameraTarget inside the list. The temporary is filled with 0.2, then
    // the blit adds 0.5 and writes 0.7 to the target; the float sum is rounded, hence the
    // tolerance below.
    cmd.Execute(target);
    EXPECT_EQ(log, (std::vector<std::string>{"fill", "add"}));
    EXPECT_NEAR(target->Load(1, 1).r, 0.7f, 1e-6f);
    EXPECT_EQ(Shader::GetGlobalFloat(level), 3.0f);
    // The list ends with its own release command, so nothing stays held after it has run.
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 0u);
    EXPECT_EQ(CommandBuffer::HeldTemporaryCount(), 0u);
    EXPECT_EQ(RenderTexturePool::Shared().CreatedCount(), 1u);

    // Executing again reuses the pooled temporary.
    cmd.Execute(target);
    EXPECT_EQ(RenderTexturePool::Shared().CreatedCount(), 1u);
}

TEST_F(GfxRender, CommandListTemporaryIsAGlobalTextureWhileHeld) {
    int id = Shader::PropertyToID("_SourceTmp");
    CommandBuffer cmd;
    cmd.GetTemporaryRT(id, 16, 8);
    // No release is recorded, so the temporary outlives Execute and stays reachable by its id,
    // both as a held temporary and as a global texture, until ReleaseAllTemporaries is called.
    cmd.Blit(RenderTargetIdentifier::CameraTarget(), id);
    auto camera = Filled(16, 8, {0, 1, 0, 1}, RenderTextureFormat::Default);
    cmd.Execute(camera);
    auto held = CommandBuffer::GetHeldTemporary(id);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Shader::GetGlobalTexture(id), held);
    EXPECT_EQ(held->Load(5, 5), Color(0, 1, 0, 1));
    // No filter was given to GetTemporaryRT, so this pins the default.
    EXPECT_EQ(held->filterMode, FilterMode::Point);
    CommandBuffer::ReleaseAllTemporaries();
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 0u);
}

TEST_F(GfxRender, CommandBufferPoolHandsBackClearedLists) {
    auto a = CommandBufferPool::Get("VornBloom");
    // Puts a command in the list, so that the zero count checked after reuse shows that it was
    // cleared.
    a->SetGlobalFloat(1, 1);
    CommandBufferPool::Release(a);
    auto b = CommandBufferPool::Get("Other");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->commandCount(), 0u);
    EXPECT_EQ(b->name, "Other");
    CommandBufferPool::Release(b);
}

// A feature whose pass tints the camera target at its event.
class TintFeature : public ScriptableRendererFeature {
public:
    class Pass : public ScriptableRenderPass {
    public:
        std::shared_ptr<Material> material;
        std::vector<std::string>* log = nullptr;
        std::string label;
        RenderTexturePtr source;
        void Execute(ScriptableRenderContext& context, RenderingData& data) override {
            // The log is used without a null check, so a feature must have one set before it is
            // created.
            log->push_back(label + (data.cameraData.isSceneViewCamera ? " scene" : " game"));
            auto cmd = CommandBufferPool::Get(label);
            // AddRenderPasses sets the source to the camera's colour texture, which is also the
            // target here. The pass thus reads and writes one texture and depends on the behaviour
            // checked by KernelMayReadItsOwnDestination.
            cmd->Blit(RenderTargetIdentifier(source), RenderTargetIdentifier::CameraTarget(), material, 1);
            context.ExecuteCommandBuffer(*cmd);
            // Releasing clears the list for its next user, so it has to come after the context has
            // been given the commands.
            CommandBufferPool::Release(cmd);
        }
    };
    std::vector<std::string>* log = nullptr;
    RenderPassEvent event = RenderPassEvent::AfterRenderingTransparents;
    std::string label = "tint";
    int creates = 0;
    std::unique_ptr<Pass> pass;

    // Copies the event, log and label into a fresh pass, so they must be set before the feature is
    // added. A later change to them reaches the pass at the next Create, such as the one Reload
    // triggers.
    void Create() override {
        ++creates;
        pass = std::make_unique<Pass>();
        pass->renderPassEvent = event;
        pass->material = std::make_shared<Material>(MakeTestShader());
        pass->material->SetFloat("_Add", 0.25f);
        pass->log = log;
        pass->label = label;
    }
    void AddRenderPasses(ScriptableRenderer& renderer, RenderingData&) override {
        // Fetched again for each frame, since the camera being rendered, and so its colour
        // texture, can differ between calls.
        pass->source = renderer.cameraColorTexture();
        // The renderer gets a raw pointer while the feature keeps ownership. The pass must not be
        // replaced by another Create until the frame has used it.
        renderer.EnqueuePass(pass.get());
    }
};

TEST_F(GfxRender, PipelineRunsFeaturePassesByEventEachFrame) {
    std::vector<std::string> log;
    auto late = std::make_shared<TintFeature>();
    late->log = &log;
    late->label = "late";
    late->event = RenderPassEvent::AfterRenderingPostProcessing;
    auto early = std::make_shared<TintFeature>();
    early->log = &log;
    early->label = "early";
    early->event = RenderPassEvent::AfterRenderingTransparents;
    auto& pipeline = RenderPipeline::Current();
    // Added in the opposite order to their events, so the log can read early then late only if the
    // passes are sorted by event.
    pipeline.AddFeature(late);
    pipeline.AddFeature(early);
    EXPECT_EQ(late->creates, 1);

    auto camera = std::make_shared<Camera>();
    camera->targetTexture = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::DefaultHDR);
    camera->backgroundColor = {0.5f, 0, 0, 1};
    pipeline.AddCamera(camera);

    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"early game", "late game"}));
    // Red goes 0.5, 0.75, 1.0, while green and blue go 0, 0.25, 0.5. These values are exact in a
    // half float, so equality holds.
    EXPECT_EQ(camera->targetTexture->Load(0, 0), Color(1.0f, 0.5f, 0.5f, 1)) << "cleared to 0.5, then +0.25 twice";

    camera->cameraType = CameraType::SceneView;
    Frame();
    EXPECT_EQ(log.back(), "late scene");
    // Two passes log once per frame, so two frames give four entries. The same count after the
    // last frame shows that a disabled camera isn't rendered.
    EXPECT_EQ(log.size(), 4u);

    pipeline.Reload();
    EXPECT_EQ(late->creates, 2);
    camera->enabled = false;
    Frame();
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(GfxRender, CameraWithoutTargetRendersIntoItsOwnBuffer) {
    Camera camera;
    camera.SetPixelSize(320, 180);
    camera.allowHDR = true;
    auto a = camera.ColorTarget();
    EXPECT_EQ(a->width(), 320);
    EXPECT_EQ(a->format(), RenderTextureFormat::DefaultHDR);
    // Asking again with unchanged settings must return the same texture. Turning HDR off changes
    // the format, which the next request has to follow.
    EXPECT_EQ(camera.ColorTarget(), a);
    camera.allowHDR = false;
    EXPECT_EQ(camera.ColorTarget()->format(), RenderTextureFormat::Default);
}

TEST_F(GfxRender, DrawListenerSeesEveryDraw) {
    std::vector<DrawRecord> draws;
    // The listener captures the local vector by reference, so it has to be removed before the test
    // ends. The second blit, made after removal, must leave the record count at 1.
    auto id = Graphics::AddDrawListener([&](const DrawRecord& r) { draws.push_back(r); });
    Material m(MakeTestShader());
    auto src = Filled(4, 4, Color::white());
    auto dst = std::make_shared<RenderTexture>(2, 2);
    Graphics::Blit(src, dst, m, 1);
    Graphics::RemoveDrawListener(id);
    Graphics::Blit(src, dst, m, 1);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].shader, "Test/Recorder");
    EXPECT_EQ(draws[0].pass, 1);
    EXPECT_EQ(draws[0].mainTexture, src.get());
    EXPECT_EQ(draws[0].destination, dst.get());
    // The record holds the destination's width, 2, and not the source's 4.
    EXPECT_EQ(draws[0].width, 2);
}

// A 5-tap blur whose output depends on neighbours: any row-split bug would show.
std::vector<Color> BlurWith(unsigned threads) {
    // Must be set before the blit that it is meant to affect. The fixture's TearDown puts the
    // count back to 0.
    JobSystem::SetWorkerCount(threads);
    auto src = std::make_shared<Texture2D>(97, 61, TextureFormat::RGBAFloat);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            src->SetPixel(x, y, {std::sin(x * 0.37f) * 3, std::cos(y * 0.11f), float((x * y) % 7) / 7.0f, 1});
    src->Apply();
    auto shader = std::make_shared<Shader>("Test/Blur", std::vector<Shader::Pass>{{"Blur", [](PassContext& c) {
        TexturePtr s = c.source();
        c.DrawPixels([&](int, int, float u, float v) {
            // Offsets are in source texels, 1.3 across and 0.7 down. They aren't whole numbers, so
            // the four outer taps blend neighbouring texels. The weights add up to 0.4 + 4 * 0.15
            // = 1.
            float du = 1.3f / 97.0f, dv = 0.7f / 61.0f;
            Color sum = s->Sample(u, v) * 0.4f;
            // The taps are added in a fixed order for each pixel. Float addition depends on order,
            // so the bit-for-bit comparison below needs this.
            sum = sum + s->Sample(u - du, v - dv) * 0.15f + s->Sample(u + du, v - dv) * 0.15f;
            sum = sum + s->Sample(u - du, v + dv) * 0.15f + s->Sample(u + du, v + dv) * 0.15f;
            return sum;
        });
    }}});
    Material m(shader);
    auto dst = std::make_shared<RenderTexture>(53, 37, 0, RenderTextureFormat::DefaultHDR);
    Graphics::Blit(src, dst, m, 0);
    return dst->Texels();
}

TEST_F(GfxRender, KernelResultsDoNotDependOnTheThreadCount) {
    std::vector<Color> one = BlurWith(1);
    std::vector<Color> many = BlurWith(8);
    ASSERT_EQ(one.size(), many.size());
    // Compares raw bytes, which is stricter than ==: it also tells 0 from -0.
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(Color)), 0);
    // The target has 37 rows, which neither 3 nor 8 divides, so an even split among the workers
    // isn't possible.
    EXPECT_EQ(BlurWith(3), one);
}

}  // namespace

/*
 * Exercises the job system, the concurrent hash map, compute buffers and compute shaders that run
 * their kernels on the CPU. RunSampler ties them together: it fills a texture and a UV buffer,
 * binds them to the kernel from SamplerShader, dispatches it and reads the output buffer back. The
 * worker count and the shader registries are static state shared by all tests, so tests that
 * change them put them back or remove their entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/gfx/ComputeBuffer.h"
#include "engine/gfx/ComputeShader.h"
#include "engine/gfx/ConcurrentHashMap.h"
#include "engine/gfx/Jobs.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture2D.h"

using namespace Engine::Gfx;

namespace {

// Two packed floats, 8 bytes, to match the stride of 8 given to the UV buffers.
struct Float2 {
    float x, y;
};

class GfxJobs : public ::testing::Test {
protected:
    // The worker count outlives a test, so it goes back to 0 even when an ASSERT ends the body
    // early.
    void TearDown() override { JobSystem::SetWorkerCount(0); }
};

TEST_F(GfxJobs, ScheduledParallelForCoversEveryIndexOnce) {
    for (unsigned threads : {1u, 4u, 16u}) {
        JobSystem::SetWorkerCount(threads);
        EXPECT_EQ(JobSystem::WorkerCount(), threads);
        std::vector<int> hits(1003, 0);
        // Adding instead of assigning exposes repeats: index 4 visited twice would hold 10, not 5.
        // The count 1003 is no multiple of the batch size 100, so a short last batch of 3 is
        // covered too. Each index writes its own element, so no lock is needed.
        JobHandle h = JobSystem::ScheduleParallelFor(1003, 100, [&](int i) { hits[static_cast<size_t>(i)] += i + 1; });
        h.Complete();
        EXPECT_TRUE(h.IsCompleted());
        for (int i = 0; i < 1003; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)], i + 1) << threads;
    }
}

TEST_F(GfxJobs, AJobRunsOnWorkersWhileTheCallerWaits) {
    JobSystem::SetWorkerCount(4);
    std::atomic<int> done{0};
    JobHandle h = JobSystem::ScheduleParallelFor(64, 1, [&](int) { done.fetch_add(1); });
    h.Complete();
    // Completing a finished handle again must neither hang nor rerun the job, so the count stays
    // 64.
    h.Complete();
    EXPECT_EQ(done.load(), 64);
    // An empty range gives a handle that completes without calling the body; a negative one is
    // refused when it is scheduled.
    JobHandle empty = JobSystem::ScheduleParallelFor(0, 100, [](int) { FAIL(); });
    empty.Complete();
    EXPECT_THROW(JobSystem::ScheduleParallelFor(-1, 1, [](int) {}), std::invalid_argument);
}

TEST_F(GfxJobs, ABodysExceptionReachesComplete) {
    JobHandle h = JobSystem::ScheduleParallelFor(500, 10, [](int i) {
        if (i == 321) throw std::runtime_error("bad vertex");
    });
    // The exception is thrown on index 321 while the job runs, but it surfaces here with its type
    // kept.
    EXPECT_THROW(h.Complete(), std::runtime_error);
    // The body gets a range start and end. Batch size 1 makes each index a start, so b == 5 is
    // sure to occur.
    EXPECT_THROW(JobSystem::ParallelFor(0, 10, 1, [](int b, int) {
                     if (b == 5) throw std::out_of_range("x");
                 }),
                 std::out_of_range);
}

TEST_F(GfxJobs, ConcurrentMapTakesParallelWriters) {
    ConcurrentHashMap<Engine::Vector3, Engine::Vector3, Vector3Hash> map(16);
    JobSystem::SetWorkerCount(8);
    JobSystem::ParallelFor(0, 4000, 7, [&](int b, int e) {
        for (int i = b; i < e; ++i) {
            // 4000 indices spread over 10 keys give 400 calls per key. The first stores 1 and the
            // other 399 add 1 each, so a lost update would leave less than 400.
            Engine::Vector3 key{static_cast<float>(i % 10), 0, 0};
            map.AddOrUpdate(key, {1, 0, 0}, [](Engine::Vector3& v) { v.x += 1; });
        }
    });
    EXPECT_EQ(map.Count(), 10u);
    Engine::Vector3 v;
    ASSERT_TRUE(map.TryGetValue({3, 0, 0}, v));
    EXPECT_EQ(v.x, 400.0f);
    EXPECT_TRUE(map.ContainsKey({-0.0f, 0, 0})) << "0 and -0 are one key";
    EXPECT_FALSE(map.TryAdd({3, 0, 0}, {}));
    // This is the next float above 3, so keys match exactly and not within a tolerance.
    EXPECT_FALSE(map.ContainsKey({3.0000002f, 0, 0}));
}

TEST(GfxComputeBuffer, SetAndGetDataWithBoundsChecks) {
    ComputeBuffer buffer(4, 8, ComputeBufferType::Structured);
    EXPECT_EQ(buffer.ByteSize(), 32u);
    std::vector<Float2> in = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    buffer.SetData(in);
    auto out = buffer.GetData<Float2>();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].y, 8.0f);
    std::vector<Float2> tooMany(5);
    EXPECT_THROW(buffer.SetData(tooMany), std::invalid_argument);
    // Three floats are 12 bytes, one and a half elements of 8, so the data is refused although it
    // would fit.
    std::vector<float> notWhole(3);
    EXPECT_THROW(buffer.SetData(notWhole), std::invalid_argument);
    EXPECT_THROW(buffer.Read<Float2>(4), std::out_of_range);
    EXPECT_THROW(ComputeBuffer(1, 0), std::invalid_argument);
    EXPECT_THROW(ComputeBuffer(-1, 4), std::invalid_argument);
    // The product is about 4 TiB, which would overflow a 32-bit size, so the constructor must
    // catch it.
    EXPECT_THROW(ComputeBuffer(0x7FFFFFFF, 2048), std::invalid_argument);
    buffer.Release();
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_THROW(buffer.GetData<Float2>(), std::logic_error);
}

// Samples a texture at each UV, like a vertex-data bake kernel would.
ComputeShaderPtr SamplerShader() {
    auto cs = std::make_shared<ComputeShader>("TestSampler");
    cs->AddKernel("Sample", {8, 1, 1}, [](const ComputeContext& c, ThreadId id) {
        ComputeBuffer& uvs = c.GetBuffer("UVs");
        // Dispatch runs whole groups of 8, so ids can pass the last UV: with 9 UVs and 2 groups,
        // ids 9 to 15 leave here.
        if (id.x >= static_cast<unsigned>(uvs.count())) return;
        Float2 uv = uvs.Read<Float2>(id.x);
        Color col = c.GetTexture("InputTexture").SampleBilinear(uv.x, uv.y);
        float scale = c.GetFloat("_Scale");
        // The scale applies to colour only; alpha passes through, which is why callers can expect
        // w to be 1.
        c.GetBuffer("OutputColor").Write(id.x, Vector4{col.r * scale, col.g * scale, col.b * scale, col.a});
    });
    return cs;
}

std::vector<Vector4> RunSampler(unsigned threads, int n) {
    // The count stays set after return, so callers put it back to 0 themselves.
    JobSystem::SetWorkerCount(threads);
    auto tex = std::make_shared<Texture2D>(16, 16, TextureFormat::RGBAFloat);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) tex->SetPixel(x, y, {x / 15.0f, y / 15.0f, 0.5f, 1});
    tex->Apply();
    auto cs = SamplerShader();
    int k = cs->FindKernel("Sample");
    auto uvs = std::make_shared<ComputeBuffer>(n, 8, ComputeBufferType::Structured);
    std::vector<Float2> in;
    // The first part keeps just the fraction, so u stays below 1: i = 8 gives 1.096 and then
    // 0.096. The second cycles through 13 steps from 0 to 12/13.
    for (int i = 0; i < n; ++i) in.push_back({(i * 0.137f) - static_cast<int>(i * 0.137f), (i % 13) / 13.0f});
    uvs->SetData(in);
    auto out = std::make_shared<ComputeBuffer>(n, 16);
    cs->SetBuffer(k, "UVs", uvs);
    cs->SetBuffer(k, "OutputColor", out);
    cs->SetTexture(k, "InputTexture", tex);
    cs->SetFloat("_Scale", 2.0f);
    // Rounds up to whole groups: 9 UVs need 2 groups, 1000 need exactly 125.
    unsigned groups = (static_cast<unsigned>(n) + 7) / 8;
    cs->Dispatch(k, groups, 1, 1);
    return out->GetData<Vector4>();
}

TEST(GfxCompute, DispatchRunsEveryThreadOfEveryGroup) {
    std::vector<Vector4> r = RunSampler(4, 9);  // 2 groups of 8, the last 7 threads write nothing
    ASSERT_EQ(r.size(), 9u);
    auto cs = SamplerShader();
    EXPECT_EQ(cs->GetKernelThreadGroupSizes(0), (std::array<unsigned, 3>{8, 1, 1}));
    // uv (0, 0) samples texel (0, 0): (0, 0, 0.5) scaled by 2.
    EXPECT_EQ(r[0], Vector4(0, 0, 1, 1));
    for (const Vector4& v : r) EXPECT_EQ(v.w, 1.0f);

    // Groups of 2 x 3 x 2 threads on a 5 x 4 x 3 grid of groups: every thread id exactly once.
    const unsigned size[3] = {2, 3, 2}, groups[3] = {5, 4, 3};
    // The grid is 10 x 12 x 6 threads, so 720 counters.
    const unsigned w = size[0] * groups[0], h = size[1] * groups[1], d = size[2] * groups[2];
    ComputeShader grid("Grid");
    const int k = grid.AddKernel("Count", {size[0], size[1], size[2]}, [w, h](const ComputeContext& c, ThreadId id) {
        ComputeBuffer& hits = c.GetBuffer("Hits");
        // Flattens the id with x running fastest: (3, 2, 1) gives 3 + 10 * (2 + 12 * 1) = 143.
        const std::size_t at = id.x + w * (id.y + h * id.z);
        // Each id owns one counter, so the read and write need no atomic. A skipped id would leave
        // 0 and a repeated one 2; this relies on a new buffer starting at zero.
        hits.Write(at, hits.Read<std::uint32_t>(at) + 1);
    });
    auto hits = std::make_shared<ComputeBuffer>(static_cast<int>(w * h * d), 4);
    grid.SetBuffer(k, "Hits", hits);
    grid.Dispatch(k, groups[0], groups[1], groups[2]);
    EXPECT_EQ(hits->GetData<std::uint32_t>(), std::vector<std::uint32_t>(w * h * d, 1u));
    JobSystem::SetWorkerCount(0);
}

TEST(GfxCompute, DispatchIsBitExactAcrossThreadCounts) {
    auto one = RunSampler(1, 1000);
    auto many = RunSampler(12, 1000);
    // Comparing bytes allows no rounding difference at all, so a kernel's result may not depend on
    // how the work is split.
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(Vector4)), 0);
    JobSystem::SetWorkerCount(0);
}

TEST(GfxCompute, KernelsAndBindingsAreChecked) {
    auto cs = SamplerShader();
    EXPECT_THROW(cs->FindKernel("SampleTextureToColor"), std::invalid_argument);
    EXPECT_FALSE(cs->HasKernel("Nope"));
    EXPECT_THROW(cs->Dispatch(5, 1, 1, 1), std::out_of_range);
    EXPECT_THROW(cs->Dispatch(0, 70000, 1, 1), std::invalid_argument);
    EXPECT_THROW(cs->Dispatch(0, 1, 1, 1), std::runtime_error) << "no buffer bound";
    // The same unbound shader passes with zero groups, so missing buffers matter only once there
    // is a thread to run.
    cs->Dispatch(0, 0, 1, 1);  // nothing to run
    EXPECT_THROW(cs->AddKernel("Big", {32, 32, 2}, nullptr), std::invalid_argument);
    ComputeShader::Register(cs);
    EXPECT_EQ(ComputeShader::Find("TestSampler"), cs);
    ComputeShader::Unregister("TestSampler");
    EXPECT_EQ(ComputeShader::Find("TestSampler"), nullptr);
}

// Compute shaders and shaders share the registry's rules: a name has one entry, the last
// registered; a null one is refused; removing an unknown name does nothing.
TEST(GfxCompute, NamedRegistriesReplaceByNameAndRefuseNull) {
    auto first = std::make_shared<ComputeShader>("Test/Twice");
    auto second = std::make_shared<ComputeShader>("Test/Twice");
    ComputeShader::Register(first);
    ComputeShader::Register(second);
    EXPECT_EQ(ComputeShader::Find("Test/Twice"), second);
    EXPECT_THROW(ComputeShader::Register(nullptr), std::invalid_argument);
    ComputeShader::Unregister("Test/Unknown");
    ComputeShader::Unregister("Test/Twice");
    EXPECT_EQ(ComputeShader::Find("Test/Twice"), nullptr);

    auto shader = std::make_shared<Shader>("Test/Twice", std::vector<Shader::Pass>{});
    auto replacement = std::make_shared<Shader>("Test/Twice", std::vector<Shader::Pass>{});
    Shader::Register(shader);
    Shader::Register(replacement);
    EXPECT_EQ(Shader::Find("Test/Twice"), replacement);
    EXPECT_EQ(ComputeShader::Find("Test/Twice"), nullptr) << "the two registries are apart";
    EXPECT_THROW(Shader::Register(nullptr), std::invalid_argument);
    Shader::Unregister("Test/Unknown");
    Shader::Unregister("Test/Twice");
    EXPECT_EQ(Shader::Find("Test/Twice"), nullptr);
}

}  // namespace

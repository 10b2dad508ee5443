/*
 * Checks how per-vertex target values are merged into a mesh's colours or UV sets, how smoothed
 * normals are returned, and how a texture is sampled at each vertex. The combine jobs are first
 * run on single elements; BakeData then runs on small meshes, where passes, channel masks and
 * override flags decide what survives. PlainBake, a serial version of the same rules, supplies the
 * expected bytes for larger random bakes. The sampling tests compare with known texels or with
 * direct sampling. Several tests change the job system's worker count, which is shared state and
 * is set back to 0 afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "engine/core/NullReference.h"
#include "engine/gfx/ComputeShader.h"
#include "engine/gfx/Jobs.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/Texture2D.h"
#include "render/VornTextureBaker.h"

using namespace Engine;
using namespace Engine::Gfx;
using namespace VornSys::TextureBaker;

namespace {

using Vecs = std::vector<Vector4>;

// The mesh has no colours, UV sets, normals or tangents, so each test adds just the streams it
// needs. The name shows up in the error text that the smoothed normal test expects.
Mesh MeshOf(int n) {
    Mesh mesh;
    mesh.name = "Skirt";
    std::vector<Vector3> positions;
    for (int i = 0; i < n; ++i) positions.emplace_back(static_cast<float>(i), 0, 0);
    mesh.SetVertices(positions);
    return mesh;
}

Vecs Fill(int n, Vector4 v) { return Vecs(static_cast<size_t>(n), v); }

// Casts without a range check, so tests can hand BakeData bit patterns such as 12, which the
// combine rules treat as selecting nothing.
TargetColorChannel Mask(int m) { return static_cast<TargetColorChannel>(m); }

// Masks 1, 2, 4 and 8 pick x, y, z and w, and of the combinations listed just 3, 7 and 15 are
// honoured. The other values leave the base untouched: 5 would be x and z if the bits were tested
// one by one, yet the result stays (5, 6, 7, 8).
TEST(TextureBakerCombine, MasksSelectExactlyTheirComponents) {
    const Vector4 base(5, 6, 7, 8), target(1, 2, 3, 4);
    struct Case {
        int mask;
        Vector4 result;
    };
    const Case cases[] = {
        {0, {5, 6, 7, 8}},  {1, {1, 6, 7, 8}},   {2, {5, 2, 7, 8}},  {3, {1, 2, 7, 8}},  {4, {5, 6, 3, 8}},
        {5, {5, 6, 7, 8}},  {6, {5, 6, 7, 8}},   {7, {1, 2, 3, 8}},  {8, {5, 6, 7, 4}},  {9, {5, 6, 7, 8}},
        {12, {5, 6, 7, 8}}, {14, {5, 6, 7, 8}},  {15, {1, 2, 3, 4}}, {16, {5, 6, 7, 8}}, {-1, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        Vecs bases{base}, targets{target}, result(1);
        CombineVector4ChannelJob{c.mask, bases, targets, result}.Execute(0);
        EXPECT_EQ(result[0], c.result) << c.mask;
    }
}

// Components that neither the base nor the mask supplies become 0. With base (5, 6) and mask 8 the
// result is (5, 6, 0, 4): z is missing from the base, and w comes from the target.
TEST(TextureBakerCombine, NarrowBasesFillMissingComponentsWithZero) {
    Vecs targets{{1, 2, 3, 4}}, result(1);
    std::vector<Vector2> base2{{5, 6}};
    CombineVector2ChannelJob{8, base2, targets, result}.Execute(0);
    EXPECT_EQ(result[0], Vector4(5, 6, 0, 4));
    std::vector<Vector3> base3{{5, 6, 7}};
    CombineVector3ChannelJob{1, base3, targets, result}.Execute(0);
    EXPECT_EQ(result[0], Vector4(1, 6, 7, 0));
    CombineVectorChannelWithoutOriginalVectorsJob{4, targets, result}.Execute(0);
    EXPECT_EQ(result[0], Vector4(0, 0, 3, 0));
}

TEST(TextureBakerColors, WithoutColoursAPassStartsFromZeros) {
    Mesh mesh = MeshOf(3);
    VornTextureBaker::BakeData(mesh, TargetVertexAttribute::Color, {Fill(3, {1, 2, 3, 0.5f})}, {TargetColorChannel::A},
                               {false});
    ASSERT_EQ(mesh.colors().size(), 3u);
    for (const Color& c : mesh.colors()) EXPECT_EQ(c, Color(0, 0, 0, 0.5f));
}

// For colours, a true flag makes its pass start from zeros, and false makes it build on the
// colours so far.
TEST(TextureBakerColors, OverridesMergeOrDropEarlierPasses) {
    struct Case {
        std::vector<bool> overrides;
        Color expected;
    };
    // Flags {false, false} go from (0.5, 0.6, 0.7, 0.8) to (0.1, 0.6, 0.7, 0.8) after the R pass
    // and (0.1, 0.2, 0.7, 0.8) after the G pass. With {false, true} the G pass drops the red just
    // written, leaving (0, 0.2, 0, 0).
    const Case cases[] = {
        {{false, false}, {0.1f, 0.2f, 0.7f, 0.8f}},
        {{false, true}, {0, 0.2f, 0, 0}},
        {{true, false}, {0.1f, 0.2f, 0, 0}},  // the first pass drops the mesh's colours
    };
    for (const Case& c : cases) {
        Mesh mesh = MeshOf(2);
        mesh.SetColors(std::vector<Color>(2, Color(0.5f, 0.6f, 0.7f, 0.8f)));
        VornTextureBaker::BakeData(mesh, TargetVertexAttribute::Color,
                                   {Fill(2, {0.1f, 0.9f, 0.9f, 0.9f}), Fill(2, {0.9f, 0.2f, 0.9f, 0.9f})},
                                   {TargetColorChannel::R, TargetColorChannel::G}, c.overrides);
        for (const Color& got : mesh.colors()) EXPECT_EQ(got, c.expected) << c.overrides[0] << c.overrides[1];
    }
}

// For a UV set the first flag works the other way round from colours: true keeps the stored
// coordinates as the base, false starts from zeros. An absent set gives zeros with either value. A
// stored (5, 6, 7) becomes (5, 6, 3, 0), while with four components the stored w of 8 survives.
TEST(TextureBakerUV, FirstPassBaseDependsOnTheSetAndItsFlag) {
    struct Case {
        int storedDims;  // 0: set absent
        bool override0;
        Vector4 expected;
    };
    // Target (1, 2, 3, 4), mask B (z) for the one pass; stored coordinates (5, 6[, 7[, 8]]).
    const Case cases[] = {
        {0, true, {0, 0, 3, 0}}, {0, false, {0, 0, 3, 0}}, {2, true, {5, 6, 3, 0}}, {3, true, {5, 6, 3, 0}},
        {4, true, {5, 6, 3, 8}}, {2, false, {0, 0, 3, 0}}, {4, false, {0, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        Mesh mesh = MeshOf(2);
        if (c.storedDims == 2) mesh.SetUVs(2, std::vector<Vector2>(2, {5, 6}));
        if (c.storedDims == 3) mesh.SetUVs(2, std::vector<Vector3>(2, {5, 6, 7}));
        if (c.storedDims == 4) mesh.SetUVs(2, std::vector<Vector4>(2, {5, 6, 7, 8}));
        VornTextureBaker::BakeData(mesh, TargetVertexAttribute::UV3, {Fill(2, {1, 2, 3, 4})}, {TargetColorChannel::B},
                                   {c.override0});
        EXPECT_EQ(mesh.GetUVDimension(2), 4);
        Vecs uvs;
        mesh.GetUVs(2, uvs);
        for (const Vector4& uv : uvs) EXPECT_EQ(uv, c.expected) << c.storedDims << " " << c.override0;
    }
}

// Override flags after the first have no effect on UV sets: the true values here don't reset
// anything. Colours would start again from zeros with the same flags.
TEST(TextureBakerUV, LaterPassesAlwaysMergeIntoThePreviousPass) {
    Mesh mesh = MeshOf(250);  // more than one batch
    // The passes give (1, 0, 0, 0), then (1, 2, 0, 0). Mask 12 isn't one of the honoured
    // combinations, so the third pass adds neither 3 nor 4.
    VornTextureBaker::BakeData(mesh, TargetVertexAttribute::UV8, {Fill(250, {1, 9, 9, 9}), Fill(250, {9, 2, 9, 9}),
                                                                  Fill(250, {9, 9, 3, 4})},
                               {TargetColorChannel::R, TargetColorChannel::G, Mask(12)}, {false, true, true});
    Vecs uvs;
    mesh.GetUVs(7, uvs);
    ASSERT_EQ(uvs.size(), 250u);
    for (const Vector4& uv : uvs) EXPECT_EQ(uv, Vector4(1, 2, 0, 0));
}

// Both destinations are filled with ones first, so the zeros must have been written by the bake.
// With no pass there is no flag to read, which is why the empty flag list is accepted.
TEST(TextureBakerUV, EmptyPassListFillsTheDestinationWithZeros) {
    Mesh mesh = MeshOf(3);
    mesh.SetUVs(4, std::vector<Vector4>(3, {1, 1, 1, 1}));
    mesh.SetColors(std::vector<Color>(3, Color::white()));
    VornTextureBaker::BakeData(mesh, TargetVertexAttribute::UV5, {}, {}, {});
    VornTextureBaker::BakeData(mesh, TargetVertexAttribute::Color, {}, {}, {});
    Vecs uvs;
    mesh.GetUVs(4, uvs);
    for (const Vector4& uv : uvs) EXPECT_EQ(uv, Vector4(0, 0, 0, 0));
    for (const Color& c : mesh.colors()) EXPECT_EQ(c, Color(0, 0, 0, 0));
}

// A bake that throws must not store a partial result. In the second call the first pass is
// complete and just the second lacks its targets, yet UV set 2 must still be absent afterwards.
TEST(TextureBakerFailures, BadArgumentsThrowAndLeaveTheMeshUnchanged) {
    Mesh mesh = MeshOf(3);
    mesh.SetColors(std::vector<Color>(3, Color::white()));
    // Wrong target length; missing target array; override flag read but absent; unknown destination.
    EXPECT_THROW(VornTextureBaker::BakeData(mesh, TargetVertexAttribute::Color, {Fill(2, {})}, {Mask(1)}, {false}),
                 std::invalid_argument);
    EXPECT_THROW(VornTextureBaker::BakeData(mesh, TargetVertexAttribute::UV3, {Fill(3, {})}, {Mask(1), Mask(2)}, {false}),
                 std::invalid_argument);
    EXPECT_THROW(VornTextureBaker::BakeData(mesh, TargetVertexAttribute::Color, {Fill(3, {})}, {Mask(1)}, {}),
                 std::invalid_argument);
    // By the numbering the golden test relies on, where the enumerator's value is the UV set
    // index, 1 would be the second UV set, which isn't accepted as a destination.
    EXPECT_THROW(VornTextureBaker::BakeData(mesh, static_cast<TargetVertexAttribute>(1), {Fill(3, {})}, {Mask(1)}, {false}),
                 std::invalid_argument);
    for (const Color& c : mesh.colors()) EXPECT_EQ(c, Color::white());
    EXPECT_EQ(mesh.GetUVDimension(2), 0);
    // Flags that are not read may be missing: no colours yet, and a UV set that is absent.
    Mesh bare = MeshOf(3);
    // A flag matters when there is stored data to keep or drop. This mesh has none, so an empty
    // list is enough, while the same list throws above on a mesh that has colours.
    EXPECT_NO_THROW(VornTextureBaker::BakeData(bare, TargetVertexAttribute::Color, {Fill(3, {})}, {Mask(1)}, {}));
    EXPECT_NO_THROW(VornTextureBaker::BakeData(bare, TargetVertexAttribute::UV4, {Fill(3, {})}, {Mask(1)}, {}));
}

// Both forms return one Vector4 per vertex on success, and an empty result plus one logged error
// when the mesh has no tangents.
TEST(TextureBakerSmoothed, WrapsBothSmoothedForms) {
    Mesh mesh = MeshOf(2);
    mesh.SetNormals(std::vector<Vector3>(2, {0, 0, 1}));
    mesh.SetTangents(std::vector<Vector4>(2, {1, 0, 0, 1}));
    EXPECT_EQ(*VornTextureBaker::SmoothedNormal(mesh), Fill(2, {0, 0, 1, 0}));
    EXPECT_EQ(*VornTextureBaker::SmoothedNormalV2(mesh), Fill(2, {0, 0, 0, 0}));
    Mesh noTangents = MeshOf(1);
    VornTest::LogCapture log;
    EXPECT_FALSE(VornTextureBaker::SmoothedNormal(noTangents));
    EXPECT_FALSE(VornTextureBaker::SmoothedNormalV2(noTangents));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>(2, "Skirt don't have tangents.")));
}

// Plain reading of the passes, for the golden cases below.
struct PlainBake {
    // The masks are compared as whole values, not as bits, because 5, 6 or 12 must copy nothing.
    // Combine(7, (5, 6, 7, 8), (1, 2, 3, 4)) gives (1, 2, 3, 8).
    static Vector4 Combine(int mask, Vector4 base, Vector4 t) {
        const bool all = mask == 15;
        if (all || mask == 1 || mask == 3 || mask == 7) base.x = t.x;
        if (all || mask == 2 || mask == 3 || mask == 7) base.y = t.y;
        if (all || mask == 4 || mask == 7) base.z = t.z;
        if (all || mask == 8) base.w = t.w;
        return base;
    }
    // stored: the destination's values before the bake, empty when it has none.
    static Vecs Run(bool colors, const Vecs& stored, const std::vector<Vecs>& targets, const std::vector<int>& masks,
                    const std::vector<bool>& overrides) {
        const size_t n = targets[0].size();
        Vecs base = stored, result(n);
        bool hasBase = !stored.empty();
        for (size_t k = 0; k < masks.size(); ++k) {
            // Colours start from zeros when nothing is stored yet or the pass's own flag is true.
            // UV sets look at the flag of the first pass only, with the opposite meaning, and
            // later passes build on the one before.
            const bool fromZero = colors ? !hasBase || overrides[k] : k == 0 && !(hasBase && overrides[0]);
            // base is indexed only when fromZero is false, which matters because base is empty on
            // the first pass if nothing was stored.
            for (size_t i = 0; i < n; ++i) result[i] = Combine(masks[k], fromZero ? Vector4() : base[i], targets[k][i]);
            base = result;
            hasBase = true;
        }
        return result;
    }
};

// The generator has a fixed seed, so a failure can be repeated. Mask 5 copies nothing: in the
// first case its true flag clears the earlier passes, and the last pass then leaves (0, 0, z, 0).
TEST(TextureBakerGolden, PassesMatchAPlainBakeAtAnyThreadCount) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    const int n = 1234;
    auto random = [&] {
        Vecs v;
        for (int i = 0; i < n; ++i) v.emplace_back(unit(rng), unit(rng), unit(rng), unit(rng));
        return v;
    };
    const std::vector<Vecs> targets = {random(), random(), random(), random()};
    const std::vector<int> masks = {3, 8, 5, 4};
    const Vecs stored = random();
    struct Case {
        TargetVertexAttribute destination;
        int storedDims;  // 0: nothing stored
        std::vector<bool> overrides;
    };
    const Case cases[] = {
        {TargetVertexAttribute::Color, 4, {false, false, true, false}},
        {TargetVertexAttribute::Color, 0, {false, true, false, false}},
        {TargetVertexAttribute::UV4, 3, {true, true, false, false}},
        {TargetVertexAttribute::UV7, 2, {true, false, false, true}},
        {TargetVertexAttribute::UV8, 4, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        const bool colors = c.destination == TargetVertexAttribute::Color;
        const int set = static_cast<int>(c.destination);
        Vecs before;  // as the bake reads it: missing components are 0
        for (const Vector4& v : stored)
            before.emplace_back(v.x, v.y, c.storedDims > 2 ? v.z : 0.0f, c.storedDims > 3 ? v.w : 0.0f);
        if (c.storedDims == 0) before.clear();
        const Vecs expected = PlainBake::Run(colors, before, targets, masks, c.overrides);
        for (unsigned threads : {1u, 2u, 6u}) {
            JobSystem::SetWorkerCount(threads);
            // The bake overwrites its destination, so a mesh kept from the previous worker count
            // would feed that result back in as stored data.
            Mesh mesh = MeshOf(n);
            if (colors && c.storedDims) {
                std::vector<Color> stock;
                for (const Vector4& v : stored) stock.emplace_back(v);
                mesh.SetColors(stock);
            }
            if (!colors && c.storedDims == 2) {
                std::vector<Vector2> uv;
                for (const Vector4& v : stored) uv.emplace_back(v.x, v.y);
                mesh.SetUVs(set, uv);
            }
            if (!colors && c.storedDims == 3) {
                std::vector<Vector3> uv;
                for (const Vector4& v : stored) uv.emplace_back(v.x, v.y, v.z);
                mesh.SetUVs(set, uv);
            }
            if (!colors && c.storedDims == 4) mesh.SetUVs(set, std::span<const Vector4>(stored));
            std::vector<TargetColorChannel> channels;
            for (int m : masks) channels.push_back(Mask(m));
            VornTextureBaker::BakeData(mesh, c.destination, targets, channels, c.overrides);
            Vecs got;
            if (colors)
                for (const Color& col : mesh.colors()) got.push_back(col.ToVector4());
            else
                mesh.GetUVs(set, got);
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(Vector4)), 0)
                << set << " " << c.storedDims << " threads " << threads;
        }
        JobSystem::SetWorkerCount(0);
    }
}

// Supplies a small texture whose texel values are quarters, halves and ones. Those are exact in
// binary, so point sampled results can be compared with ==.
class TextureBakerSample : public ::testing::Test {
protected:
    void SetUp() override {
        // 4 x 4 float texture, point sampled: texel (x, y) = (x / 4, y / 4, 0.5, 1).
        texture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBAFloat);
        texture->filterMode = FilterMode::Point;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, Color(x / 4.0f, y / 4.0f, 0.5f, 1));
        texture->Apply();
    }
    // TearDown runs even when an ASSERT ends the test early, so a changed worker count doesn't
    // reach the next test.
    void TearDown() override { JobSystem::SetWorkerCount(0); }
    std::shared_ptr<Texture2D> texture;
};

TEST_F(TextureBakerSample, EveryVertexGetsTheColourAtItsFirstUVSet) {
    // 9 vertices: the ninth lies in the second thread group of 8.
    Mesh mesh = MeshOf(9);
    std::vector<Vector2> uvs;
    // Aims at texel centres, clear of the borders where rounding could choose a neighbour. Vertex
    // 5 gets (0.375, 0.375) and so texel (1, 1), which holds (0.25, 0.25, 0.5, 1).
    for (int i = 0; i < 9; ++i) uvs.emplace_back(((i % 4) + 0.5f) / 4.0f, ((i / 4) + 0.5f) / 4.0f);
    mesh.SetUVs(0, uvs);
    Vecs first;
    for (unsigned threads : {1u, 8u}) {
        JobSystem::SetWorkerCount(threads);
        Vecs colors = VornTextureBaker::SampleTexture(mesh, texture);
        ASSERT_EQ(colors.size(), 9u);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(colors[static_cast<size_t>(i)], Vector4((i % 4) / 4.0f, (i / 4) / 4.0f, 0.5f, 1)) << i;
        if (first.empty()) first = colors;
        EXPECT_EQ(std::memcmp(first.data(), colors.data(), colors.size() * sizeof(Vector4)), 0);
    }
}

// 65535 * 8 vertices fill one dispatch exactly, one more vertex needs a 65536th group, and the
// last count needs 131072 groups, which takes three dispatches.
TEST_F(TextureBakerSample, AnyVertexCountIsSampled) {
    // One thread group per 8 vertices; the engine takes at most 65535 groups along x in one dispatch.
    for (int n : {65535 * 8, 65535 * 8 + 1, 2 * 65535 * 8 + 13}) {
        Mesh mesh = MeshOf(n);
        std::vector<Vector2> uvs;
        for (int i = 0; i < n; ++i) uvs.emplace_back(((i % 4) + 0.5f) / 4.0f, (((i / 4) % 4) + 0.5f) / 4.0f);
        mesh.SetUVs(0, uvs);
        Vecs colors = VornTextureBaker::SampleTexture(mesh, texture);
        ASSERT_EQ(colors.size(), static_cast<size_t>(n));
        // Mismatches are counted because a check per vertex could print over a million failures.
        int wrong = 0;
        for (int i = 0; i < n; ++i)
            wrong += colors[static_cast<size_t>(i)] != Vector4((i % 4) / 4.0f, ((i / 4) % 4) / 4.0f, 0.5f, 1);
        EXPECT_EQ(wrong, 0) << n;
    }
    EXPECT_TRUE(VornTextureBaker::SampleTexture(MeshOf(0), texture).empty());
}

TEST_F(TextureBakerSample, MatchesSamplingTheTextureDirectlyAtAnyThreadCount) {
    // Bilinear and wrapping, coordinates inside and outside 0..1.
    auto tex = std::make_shared<Texture2D>(5, 3, TextureFormat::RGBAFloat);
    tex->wrapMode = TextureWrapMode::Repeat;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) tex->SetPixel(x, y, Color(x * 0.2f, y * 0.3f, (x * y) % 3 * 0.4f, 1 - x * 0.1f));
    tex->Apply();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-1.5f, 2.5f);
    Mesh mesh = MeshOf(1001);  // 126 groups, the last one partly used
    std::vector<Vector2> uvs;
    for (int i = 0; i < mesh.vertexCount(); ++i) uvs.emplace_back(coordinate(rng), coordinate(rng));
    mesh.SetUVs(0, uvs);
    Vecs expected;
    for (const Vector2& uv : uvs) expected.push_back(tex->Sample(uv.x, uv.y).ToVector4());
    for (unsigned threads : {1u, 2u, 6u}) {
        JobSystem::SetWorkerCount(threads);
        const Vecs colors = VornTextureBaker::SampleTexture(mesh, tex);
        ASSERT_EQ(colors.size(), expected.size());
        EXPECT_EQ(std::memcmp(colors.data(), expected.data(), colors.size() * sizeof(Vector4)), 0) << threads;
    }
}

// The two callers differ in colour and in mesh size, 2000 and 3000 vertices, so a result that
// mixes their textures or buffers shows up as a wrong colour or length.
TEST_F(TextureBakerSample, CallsFromSeveralThreadsEachSampleTheirOwnTexture) {
    // The kernel asset is one object for the process, shared by both callers.
    auto solid = [](Color c) {
        auto t = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBAFloat);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) t->SetPixel(x, y, c);
        t->Apply();
        return t;
    };
    const std::shared_ptr<Texture2D> textures[] = {solid(Color(1, 0, 0, 1)), solid(Color(0, 0, 1, 0.5f))};
    std::atomic<int> wrong{0};
    auto caller = [&](int which) {
        Mesh mesh = MeshOf(2000 + which * 1000);
        const Vector4 expected = textures[which]->GetPixel(0, 0).ToVector4();
        for (int round = 0; round < 40; ++round) {
            // An exception leaving the function of a std::thread would end the process, so it is
            // counted as a wrong result.
            try {
                Vecs colors = VornTextureBaker::SampleTexture(mesh, textures[which]);
                if (colors.size() != static_cast<size_t>(mesh.vertexCount())) ++wrong;
                for (const Vector4& c : colors) wrong += c != expected;
            } catch (const std::exception&) {
                ++wrong;
            }
        }
    };
    JobSystem::SetWorkerCount(4);
    std::thread other(caller, 1);
    caller(0);
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

// With UV set 0 missing the coordinate is (0, 0), and texel (0, 0) holds (0, 0, 0.5, 1). A null
// texture is refused with an exception.
TEST_F(TextureBakerSample, WithoutFirstUVSetEveryVertexSamplesTheOrigin) {
    Mesh mesh = MeshOf(3);
    for (const Vector4& c : VornTextureBaker::SampleTexture(mesh, texture)) EXPECT_EQ(c, Vector4(0, 0, 0.5f, 1));
    EXPECT_THROW(VornTextureBaker::SampleTexture(mesh, nullptr), NullReference);
}

}  // namespace

/*
 * Checks the baking of smoothed normals, both as tangent-space vectors and as two-component
 * octahedral codes. Small hand-made meshes pin down single rules: which positions count as equal,
 * how the tangent frame is applied, what cancelling normals give and how missing mesh data is
 * answered. Two large random meshes then show that the result is the same, bit for bit, at several
 * worker counts. The last of them is also compared with PlainBake, a slow single-threaded version
 * that has to use the same arithmetic in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "support/LogCapture.h"
#include "engine/gfx/Jobs.h"
#include "engine/gfx/Mesh.h"
#include "render/VornSmoothNormals.h"

using namespace Engine;
using namespace Engine::Gfx;
using VornSys::SmoothNormals::BakeNormalJob;
using VornSys::SmoothNormals::VornSmoothNormals;

namespace {

// The worker count is process-wide, so it is set back to the default even when a test stops at a
// failed ASSERT.
class SmoothNormals : public ::testing::Test {
protected:
    void TearDown() override { JobSystem::SetWorkerCount(0); }
};

// The three lists run in parallel: entry i of each describes vertex i, so they need equal lengths.
Mesh MakeMesh(std::vector<Vector3> positions, std::vector<Vector3> normals, std::vector<Vector4> tangents) {
    Mesh mesh;
    mesh.name = "Body";
    mesh.SetVertices(positions);
    mesh.SetNormals(normals);
    mesh.SetTangents(tangents);
    return mesh;
}

// EXPECT_FLOAT_EQ allows four units in the last place and takes -0 as equal to 0, which suits
// values that went through a square root.
void ExpectVec3(Vector3 actual, Vector3 expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST_F(SmoothNormals, SeparatePositionsWithOrthonormalFramesGiveTheFrameNormal) {
    // Three axis-aligned right-handed frames (tangent, normal, w = 1).
    Mesh mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 2, 0}, {-1, 0, 0}},
                         {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}});
    auto v3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
    auto v2 = VornSmoothNormals::ComputeSmoothedNormals(mesh);
    ASSERT_TRUE(v3 && v2);
    ASSERT_EQ(v3->size(), 3u);
    ASSERT_EQ(v2->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Exact comparison works here because axis-aligned frames bring in no rounding. A lone
        // normal lies along its own frame's z, and the second one, of length 2, must come out with
        // length 1.
        EXPECT_EQ((*v3)[i], Vector3(0, 0, 1)) << i;
        EXPECT_EQ((*v2)[i], Vector2(0, 0)) << i;
    }
}

TEST_F(SmoothNormals, SplitVerticesAtOnePositionShareTheSummedNormal) {
    // Vertices 0 and 1 share a position; vertex 2 differs from it in the last bit of x.
    const float nextX = std::nextafter(0.5f, 1.0f);
    // Vertex 2 repeats the normal and tangent of vertex 0, so nothing but its position keeps it
    // out of the sum: positions are matched exactly, without a tolerance.
    Mesh mesh = MakeMesh({{0.5f, 0, 0}, {0.5f, 0, 0}, {nextX, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
                         {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
    auto v3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
    ASSERT_TRUE(v3);
    // Summed (1, 1, 0) seen from frames (t, b, n) = (y, z, x) and (x, -z, y): (1, 0, 1) in both.
    const float h = 1.0f / std::sqrt(2.0f);
    ExpectVec3((*v3)[0], {h, 0, h});
    ExpectVec3((*v3)[1], {h, 0, h});
    // Unmerged: only its own normal, which is the frame's z.
    ExpectVec3((*v3)[2], {0, 0, 1});
}

TEST_F(SmoothNormals, NegativeAndPositiveZeroAreOnePosition) {
    // The two zeros compare equal but differ in their sign bit, so a lookup keyed on the raw bits
    // would separate these vertices. Vertex 0 would then give (0, 0, 1) instead of the merged (0,
    // h, h).
    Mesh mesh = MakeMesh({{0, 0, 0}, {-0.0f, 0, -0.0f}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0, 1}, {1, 0, 0, 1}});
    auto v3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
    ASSERT_TRUE(v3);
    const float h = 1.0f / std::sqrt(2.0f);
    ExpectVec3((*v3)[0], {0, h, h});
}

TEST_F(SmoothNormals, TangentHandednessFlipsTheBitangentComponent) {
    // Two vertices at one position: sum (0, 1, 1); vertex 0 has the identity frame with w = +1 or -1.
    for (float w : {1.0f, -1.0f}) {
        // The bitangent is normal x tangent times w, so vertex 0 gets (0, 1, 0) or (0, -1, 0). Its
        // product with the sum (0, 1, 1) is 1 or -1, which becomes the sign of y.
        Mesh mesh = MakeMesh({{0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0, w}, {1, 0, 0, 1}});
        auto v3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
        ASSERT_TRUE(v3);
        const float h = 1.0f / std::sqrt(2.0f);
        ExpectVec3((*v3)[0], {0, w * h, h});
    }
}

TEST_F(SmoothNormals, CancellingNormalsGiveZeroAndTheNeutralCode) {
    // The sum has length 0. Dividing by that length, or by the sum of absolute values in the
    // encoder, would be 0 / 0, so both steps need a branch for it.
    Mesh mesh = MakeMesh({{0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0, 1}, {1, 0, 0, 1}});
    auto v3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
    auto v2 = VornSmoothNormals::ComputeSmoothedNormals(mesh);
    ASSERT_TRUE(v3 && v2);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*v3)[i], Vector3(0, 0, 0));
        EXPECT_EQ((*v2)[i], Vector2(0, 0));  // never NaN
    }
}

TEST(OctahedronNormal, EncodesUpperHalfDirectlyAndFoldsTheRest) {
    struct Case {
        Vector3 in;
        Vector2 out;
    };
    // The input is divided by |x| + |y| + |z|, so it need not have unit length. For (0, -0.6,
    // -0.8) the sum is 1.4, giving p = 0 and q = -0.6 / 1.4. As z is negative the result folds to
    // (1 - |q|, -(1 - |p|)), that is about (0.571, -1).
    const Case cases[] = {
        {{0, 0, 1}, {0, 0}},
        {{0, 0, -1}, {1, 1}},             // sign(0) is +1
        {{0.5f, 0.5f, 0}, {0.5f, 0.5f}},  // at z = 0 the fold gives (p, q) again
        {{-0.5f, 0.5f, 0}, {-0.5f, 0.5f}},
        {{0.5f, -0.25f, 0.25f}, {0.5f, -0.25f}},
        {{0, -0.6f, -0.8f}, {1.0f - 0.6f / 1.4f, -1.0f}},
        {{0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Vector2 code = BakeNormalJob::OctahedronNormal(c.in);
        EXPECT_FLOAT_EQ(code.x, c.out.x) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_FLOAT_EQ(code.y, c.out.y) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
}

TEST_F(SmoothNormals, MeshWithoutTangentsLogsItsNameAndGivesNothing) {
    Mesh mesh;
    mesh.name = "Hair";
    mesh.SetVertices(std::vector<Vector3>{{0, 0, 0}});
    mesh.SetNormals(std::vector<Vector3>{{0, 0, 1}});
    VornTest::LogCapture log;
    EXPECT_FALSE(VornSmoothNormals::ComputeSmoothedNormals(mesh));
    EXPECT_FALSE(VornSmoothNormals::ComputeSmoothedNormalsV3(mesh));
    // One message for each call, in either form, and an empty result instead of an exception.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Hair don't have tangents.", "Hair don't have tangents."}));
}

// Missing normals are treated differently from missing tangents: the call throws and does not
// return an empty result.
TEST_F(SmoothNormals, MeshWithTangentsButNoNormalsIsRefused) {
    Mesh mesh;
    mesh.SetVertices(std::vector<Vector3>{{0, 0, 0}});
    mesh.SetTangents(std::vector<Vector4>{{1, 0, 0, 1}});
    EXPECT_THROW(VornSmoothNormals::ComputeSmoothedNormalsV3(mesh), std::invalid_argument);
    EXPECT_THROW(VornSmoothNormals::ComputeSmoothedNormals(mesh), std::invalid_argument);
}

// An empty mesh lacks normals as well, so this also fixes the precedence: missing tangents are
// reported first and nothing is thrown.
TEST_F(SmoothNormals, EmptyMeshCountsAsMeshWithoutTangents) {
    Mesh mesh;
    VornTest::LogCapture log;
    EXPECT_FALSE(VornSmoothNormals::ComputeSmoothedNormalsV3(mesh));
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(SmoothNormals, ResultsAreBitIdenticalWithOneAndManyThreads) {
    // The seed is fixed, but the compiler may choose the order in which the arguments below draw
    // their numbers. The mesh can therefore differ between builds, so the test compares runs on
    // one mesh and stores no expected values.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 40);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const int n = 12345;
    std::vector<Vector3> positions, normals;
    std::vector<Vector4> tangents;
    for (int i = 0; i < n; ++i) {
        // Coarse grid: many positions are shared by several vertices.
        positions.emplace_back(cell(rng) * 0.25f, cell(rng) * 0.25f, cell(rng) * 0.25f);
        normals.emplace_back(unit(rng), unit(rng), unit(rng));
        tangents.emplace_back(unit(rng), unit(rng), unit(rng), unit(rng) < 0 ? -1.0f : 1.0f);
    }
    Mesh mesh = MakeMesh(positions, normals, tangents);
    std::vector<std::vector<Vector3>> v3;
    std::vector<std::vector<Vector2>> v2;
    // The single-worker result lands at index 0 and serves as the reference for the other two.
    for (unsigned threads : {1u, 3u, 8u}) {
        JobSystem::SetWorkerCount(threads);
        v3.push_back(*VornSmoothNormals::ComputeSmoothedNormalsV3(mesh));
        v2.push_back(*VornSmoothNormals::ComputeSmoothedNormals(mesh));
    }
    for (size_t k = 1; k < v3.size(); ++k) {
        // Bytes are compared because == would accept -0 for 0. Float addition depends on order, so
        // equal bits require the normals at a position to be summed in the same order whatever the
        // worker count.
        EXPECT_EQ(std::memcmp(v3[0].data(), v3[k].data(), v3[0].size() * sizeof(Vector3)), 0) << k;
        EXPECT_EQ(std::memcmp(v2[0].data(), v2[k].data(), v2[0].size() * sizeof(Vector2)), 0) << k;
    }
}

// Plain reading of the bake: for every vertex, the normals of all vertices at the same position
// summed in vertex order (the first one as it is), then the frame transform and normalisation.
struct PlainBake {
    // Treats NaN as equal to NaN, so vertices with NaN in the same coordinate can share a
    // position; with == alone such a vertex would not even match itself. -0 matches 0 through ==.
    static bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    static Vector3 Normalize(Vector3 v) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Vectors of length 1e-5 or less become zero. Each component is divided by the length;
        // multiplying by its reciprocal could round differently and break the bitwise match.
        return length > 1e-5f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3(0, 0, 0);
    }
    static std::vector<Vector3> V3(const Mesh& mesh) {
        const auto& p = mesh.vertices();
        const auto& nr = mesh.normals();
        const auto& tg = mesh.tangents();
        std::vector<Vector3> out;
        for (size_t i = 0; i < p.size(); ++i) {
            Vector3 s;
            bool first = true;
            // Tests every pair, 36 million for 6000 vertices, so the mesh size drives the running
            // time. Going through j in ascending order fixes the order of the sum.
            for (size_t j = 0; j < p.size(); ++j) {
                if (!Same(p[j].x, p[i].x) || !Same(p[j].y, p[i].y) || !Same(p[j].z, p[i].z)) continue;
                // Starting from a zero vector would turn a -0 component into +0, since 0 + -0 is
                // +0, and that is a different bit pattern.
                s = first ? nr[j] : Vector3(s.x + nr[j].x, s.y + nr[j].y, s.z + nr[j].z);
                first = false;
            }
            const Vector3 n = Normalize(nr[i]);
            const Vector3 t = Normalize(Vector3(tg[i].x, tg[i].y, tg[i].z));
            // Normal x tangent, scaled by w and then normalised. The tangent is not made
            // perpendicular to the normal first, which matters for the random frames in the test.
            Vector3 b(n.y * t.z - n.z * t.y, n.z * t.x - n.x * t.z, n.x * t.y - n.y * t.x);
            b = Normalize(Vector3(b.x * tg[i].w, b.y * tg[i].w, b.z * tg[i].w));
            auto dot = [](Vector3 a, Vector3 c) { return a.x * c.x + a.y * c.y + a.z * c.z; };
            out.push_back(Normalize(Vector3(dot(t, s), dot(b, s), dot(n, s))));
        }
        return out;
    }
    static std::vector<Vector2> Octahedral(const std::vector<Vector3>& v3) {
        std::vector<Vector2> out;
        for (const Vector3& v : v3) {
            // For a zero vector p and q are NaN from 0 / 0, but the a == 0 branch below discards
            // them. The fold also takes z == 0, and its sign gives +1 for both zeros.
            const float a = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
            const float p = v.x / a, q = v.y / a;
            auto sign = [](float x) { return x < 0 ? -1.0f : 1.0f; };
            out.push_back(a == 0 ? Vector2(0, 0)
                          : v.z > 0 ? Vector2(p, q)
                                    : Vector2((1 - std::fabs(q)) * sign(p), (1 - std::fabs(p)) * sign(q)));
        }
        return out;
    }
};

TEST_F(SmoothNormals, MatchesAPlainVertexOrderBakeBitForBitAtAnyThreadCount) {
    // Enough vertices for the map to be built by several jobs; a coarse grid shares most positions,
    // with -0 beside 0, NaN coordinates and neighbours one bit apart among them.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(-3, 3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Of the seven cells, 0 gives either sign of zero, -3 becomes NaN about once in twenty, and 3
    // is moved up by one bit about half the time. With at most 7 * 7 * 7 = 343 grid cells, 6000
    // vertices average over 17 to a cell.
    auto coordinate = [&] {
        const int c = cell(rng);
        if (c == 0) return unit(rng) < 0 ? -0.0f : 0.0f;
        if (c == -3 && unit(rng) < -0.9f) return std::nanf("");
        if (c == 3 && unit(rng) < 0.0f) return std::nextafter(0.75f, 1.0f);
        return c * 0.25f;
    };
    std::vector<Vector3> positions, normals;
    std::vector<Vector4> tangents;
    for (int i = 0; i < 6000; ++i) {
        positions.emplace_back(coordinate(), coordinate(), coordinate());
        normals.emplace_back(unit(rng), unit(rng), unit(rng));
        tangents.emplace_back(unit(rng), unit(rng), unit(rng), unit(rng) < 0 ? -1.0f : 1.0f);
    }
    Mesh mesh = MakeMesh(positions, normals, tangents);
    const std::vector<Vector3> v3 = PlainBake::V3(mesh);
    // Encodes the normalised vectors from the line above, so the two-component form must match an
    // encoding of the finished normals and not of the raw sums.
    const std::vector<Vector2> v2 = PlainBake::Octahedral(v3);
    for (unsigned threads : {1u, 2u, 6u}) {
        JobSystem::SetWorkerCount(threads);
        auto got3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
        auto got2 = VornSmoothNormals::ComputeSmoothedNormals(mesh);
        ASSERT_TRUE(got3 && got2);
        ASSERT_EQ(got3->size(), v3.size());
        ASSERT_EQ(got2->size(), v2.size());
        // The expected bits are computed once, outside the loop, so a run fails if its worker
        // count changes a rounding or if the bake departs from the plain order of operations.
        EXPECT_EQ(std::memcmp(got3->data(), v3.data(), v3.size() * sizeof(Vector3)), 0) << threads;
        EXPECT_EQ(std::memcmp(got2->data(), v2.data(), v2.size() * sizeof(Vector2)), 0) << threads;
    }
}

}  // namespace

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

class SmoothNormals : public ::testing::Test {
protected:
    void TearDown() override { JobSystem::SetWorkerCount(0); }
};

Mesh MakeMesh(std::vector<Vector3> positions, std::vector<Vector3> normals, std::vector<Vector4> tangents) {
    Mesh mesh;
    mesh.name = "Body";
    mesh.SetVertices(positions);
    mesh.SetNormals(normals);
    mesh.SetTangents(tangents);
    return mesh;
}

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
        EXPECT_EQ((*v3)[i], Vector3(0, 0, 1)) << i;
        EXPECT_EQ((*v2)[i], Vector2(0, 0)) << i;
    }
}

TEST_F(SmoothNormals, SplitVerticesAtOnePositionShareTheSummedNormal) {
    // Vertices 0 and 1 share a position; vertex 2 differs from it in the last bit of x.
    const float nextX = std::nextafter(0.5f, 1.0f);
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
    Mesh mesh = MakeMesh({{0, 0, 0}, {-0.0f, 0, -0.0f}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0, 1}, {1, 0, 0, 1}});
    auto v3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
    ASSERT_TRUE(v3);
    const float h = 1.0f / std::sqrt(2.0f);
    ExpectVec3((*v3)[0], {0, h, h});
}

TEST_F(SmoothNormals, TangentHandednessFlipsTheBitangentComponent) {
    // Two vertices at one position: sum (0, 1, 1); vertex 0 has the identity frame with w = +1 or -1.
    for (float w : {1.0f, -1.0f}) {
        Mesh mesh = MakeMesh({{0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0, w}, {1, 0, 0, 1}});
        auto v3 = VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
        ASSERT_TRUE(v3);
        const float h = 1.0f / std::sqrt(2.0f);
        ExpectVec3((*v3)[0], {0, w * h, h});
    }
}

TEST_F(SmoothNormals, CancellingNormalsGiveZeroAndTheNeutralCode) {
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
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Hair don't have tangents.", "Hair don't have tangents."}));
}

TEST_F(SmoothNormals, MeshWithTangentsButNoNormalsIsRefused) {
    Mesh mesh;
    mesh.SetVertices(std::vector<Vector3>{{0, 0, 0}});
    mesh.SetTangents(std::vector<Vector4>{{1, 0, 0, 1}});
    EXPECT_THROW(VornSmoothNormals::ComputeSmoothedNormalsV3(mesh), std::invalid_argument);
    EXPECT_THROW(VornSmoothNormals::ComputeSmoothedNormals(mesh), std::invalid_argument);
}

TEST_F(SmoothNormals, EmptyMeshCountsAsMeshWithoutTangents) {
    Mesh mesh;
    VornTest::LogCapture log;
    EXPECT_FALSE(VornSmoothNormals::ComputeSmoothedNormalsV3(mesh));
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(SmoothNormals, ResultsAreBitIdenticalWithOneAndManyThreads) {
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
    for (unsigned threads : {1u, 3u, 8u}) {
        JobSystem::SetWorkerCount(threads);
        v3.push_back(*VornSmoothNormals::ComputeSmoothedNormalsV3(mesh));
        v2.push_back(*VornSmoothNormals::ComputeSmoothedNormals(mesh));
    }
    for (size_t k = 1; k < v3.size(); ++k) {
        EXPECT_EQ(std::memcmp(v3[0].data(), v3[k].data(), v3[0].size() * sizeof(Vector3)), 0) << k;
        EXPECT_EQ(std::memcmp(v2[0].data(), v2[k].data(), v2[0].size() * sizeof(Vector2)), 0) << k;
    }
}

}  // namespace

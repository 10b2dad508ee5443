/*
 * Checks the rules Mesh keeps between its vertices, their attributes and its triangles. The vertex
 * count leads: attributes must match it, indices must stay below it, and changing it drops
 * whatever no longer fits. Each test starts from the mesh built by Quad and alters one part of it.
 */
#include <gtest/gtest.h>

#include "engine/gfx/Mesh.h"

using namespace Engine::Gfx;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// Two triangles sharing the diagonal from 0 to 2. The vertices go in first, because indices are
// checked against their count.
Mesh Quad() {
    Mesh m;
    std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.SetVertices(v);
    std::vector<int> tris = {0, 1, 2, 0, 2, 3};
    m.SetTriangles(tris);
    return m;
}

TEST(GfxMesh, UvChannelsKeepTheirComponentCount) {
    Mesh m = Quad();
    std::vector<Vector2> uv2 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.SetUVs(0, uv2);
    std::vector<Vector4> uv4 = {{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {9, 9, 9, 9}};
    m.SetUVs(7, uv4);
    std::vector<Vector3> uv3 = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}};
    m.SetUVs(3, uv3);
    EXPECT_EQ(m.GetUVDimension(0), 2);
    EXPECT_EQ(m.GetUVDimension(3), 3);
    EXPECT_EQ(m.GetUVDimension(7), 4);
    // A channel that was never set has dimension 0, even between channels in use.
    EXPECT_EQ(m.GetUVDimension(2), 0);
    EXPECT_FALSE(m.HasVertexAttribute(VertexAttribute::TexCoord2));
    EXPECT_TRUE(m.HasVertexAttribute(VertexAttribute::TexCoord7));

    std::vector<Vector4> wide;
    m.GetUVs(0, wide);
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[1], Vector4(1, 0, 0, 0)) << "missing components read as 0";
    std::vector<Vector2> narrow;
    m.GetUVs(7, narrow);
    // Reading into a smaller type drops the extra components: (5, 6, 7, 8) becomes (5, 6).
    EXPECT_EQ(narrow[1], Vector2(5, 6));
    std::vector<Vector3> none;
    m.GetUVs(5, none);
    EXPECT_TRUE(none.empty());
    EXPECT_THROW(m.SetUVs(8, uv2), std::out_of_range);
    EXPECT_THROW(m.GetUVs(-1, wide), std::out_of_range);
}

TEST(GfxMesh, AttributesMustMatchTheVertexCount) {
    Mesh m = Quad();
    std::vector<Color> three(3, Color::white());
    EXPECT_THROW(m.SetColors(three), std::invalid_argument);
    std::vector<Vector3> normals(5);
    EXPECT_THROW(m.SetNormals(normals), std::invalid_argument);
    std::vector<Color> four(4, Color(0.1f, 0.2f, 0.3f, 0.4f));
    m.SetColors(four);
    EXPECT_TRUE(m.HasVertexAttribute(VertexAttribute::Color));
    EXPECT_EQ(m.colors()[2], Color(0.1f, 0.2f, 0.3f, 0.4f));
    // An empty list is exempt from the count rule and removes the attribute.
    m.SetColors({});
    EXPECT_FALSE(m.HasVertexAttribute(VertexAttribute::Color));
    EXPECT_EQ(m.GetVertexAttributeDimension(VertexAttribute::Tangent), 0);
}

TEST(GfxMesh, NewVertexCountDropsWhatNoLongerFits) {
    Mesh m = Quad();
    std::vector<Vector4> tangents(4, {1, 0, 0, 1});
    m.SetTangents(tangents);
    std::vector<Vector3> same = {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
    m.SetVertices(same);
    EXPECT_EQ(m.tangents().size(), 4u) << "same count keeps attributes";
    EXPECT_EQ(m.GetTriangles().size(), 6u);
    std::vector<Vector3> fewer = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // Going from 4 vertices to 3 would leave index 3 pointing past the end, so the triangles go
    // along with the tangents.
    m.SetVertices(fewer);
    EXPECT_TRUE(m.tangents().empty());
    EXPECT_TRUE(m.GetTriangles().empty());
}

TEST(GfxMesh, TrianglesPerSubMesh) {
    Mesh m = Quad();
    m.setSubMeshCount(2);
    std::vector<int> second = {2, 3, 0};
    m.SetTriangles(second, 1);
    // triangles() joins the sub-meshes in order, the 6 indices of the first and then the 3 of the
    // second.
    EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 2, 3, 0}));
    std::vector<int> bad = {0, 1, 4};
    // With 4 vertices the highest valid index is 3, so 4 is just out of range.
    EXPECT_THROW(m.SetTriangles(bad, 0), std::out_of_range);
    std::vector<int> partial = {0, 1};
    // Two indices make no whole triangle; the count must be a multiple of 3.
    EXPECT_THROW(m.SetTriangles(partial, 0), std::invalid_argument);
    EXPECT_THROW(m.GetTriangles(2), std::out_of_range);
}

}  // namespace

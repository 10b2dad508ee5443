#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/Math.h"
#include "engine/gfx/GfxTypes.h"

namespace Engine::Gfx {

enum class VertexAttribute {
    Position, Normal, Tangent, Color,
    TexCoord0, TexCoord1, TexCoord2, TexCoord3, TexCoord4, TexCoord5, TexCoord6, TexCoord7,
};

// Vertex arrays (positions, normals, tangents, colours, UV channels 0-7 of 2, 3 or 4 components)
// and triangle lists per sub-mesh. Every attribute array has one entry per vertex: setting one of
// another length throws std::invalid_argument; setting positions of a new count drops the
// attributes and triangles that no longer fit. Reading an absent attribute gives an empty array;
// reading a UV channel with more components than stored fills the rest with 0.
class VORN_ENGINE_API Mesh {
public:
    static constexpr int kUVChannels = 8;

    std::string name;

    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    const std::vector<Vector3>& vertices() const { return vertices_; }
    void SetVertices(std::span<const Vector3> vertices);
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(std::span<const Vector3> normals);
    const std::vector<Vector4>& tangents() const { return tangents_; }
    void SetTangents(std::span<const Vector4> tangents);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::span<const Color> colors);

    // channel 0..7 (std::out_of_range otherwise).
    void SetUVs(int channel, std::span<const Vector2> uvs);
    void SetUVs(int channel, std::span<const Vector3> uvs);
    void SetUVs(int channel, std::span<const Vector4> uvs);
    void GetUVs(int channel, std::vector<Vector2>& out) const;
    void GetUVs(int channel, std::vector<Vector3>& out) const;
    void GetUVs(int channel, std::vector<Vector4>& out) const;
    // 0 when absent, else 2, 3 or 4.
    int GetUVDimension(int channel) const;

    bool HasVertexAttribute(VertexAttribute attribute) const;
    // Components per vertex of an attribute, 0 when absent.
    int GetVertexAttributeDimension(VertexAttribute attribute) const;

    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // Grows or shrinks the list of sub-meshes (new ones are empty).
    void setSubMeshCount(int count);
    // Indices into the vertex arrays, three per triangle; each must be < vertexCount
    // (std::out_of_range), the count a multiple of 3 (std::invalid_argument).
    void SetTriangles(std::span<const int> triangles, int subMesh = 0);
    const std::vector<int>& GetTriangles(int subMesh = 0) const;
    // All sub-meshes' triangles, in sub-mesh order.
    std::vector<int> triangles() const;

    void Clear();

private:
    // Drops normals, tangents, colours and UVs (they belong to a vertex count that no longer holds).
    void ClearVertexAttributes();
    void CheckCount(std::size_t count, const char* what) const;
    static void CheckChannel(int channel);

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color> colors_;
    std::array<std::vector<Vector4>, kUVChannels> uvs_;
    std::array<int, kUVChannels> uvDims_{};
    std::vector<std::vector<int>> subMeshes_ = {{}};
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace Engine::Gfx

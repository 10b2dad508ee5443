/*
 * Stores a mesh as parallel arrays, one entry per vertex, with index lists per sub-mesh. The
 * positions set the vertex count, so they go in first: the attribute setters check their length
 * against it and SetTriangles checks each index against it. A change of count empties everything
 * that depended on the old one. UVs are held as four components whatever was passed in, with the
 * original width kept beside them for queries.
 */
#include "engine/gfx/Mesh.h"

#include <stdexcept>
#include <string>

namespace Engine::Gfx {

// The label in what only goes into the message. Setters skip this check for empty input, which is
// how a caller removes one attribute.
void Mesh::CheckCount(std::size_t count, const char* what) const {
    if (count != vertices_.size())
        throw std::invalid_argument(std::string("Mesh: ") + what + " count " + std::to_string(count) +
                                    " does not match the vertex count " + std::to_string(vertices_.size()));
}

void Mesh::CheckChannel(int channel) {
    if (channel < 0 || channel >= kUVChannels) throw std::out_of_range("Mesh: UV channel " + std::to_string(channel));
}

void Mesh::SetVertices(std::span<const Vector3> vertices) {
    // Compared before the assign, which overwrites the old count. With an equal count, attributes
    // and triangles still fit and are kept, so moving vertices each frame loses nothing.
    bool sameCount = vertices.size() == vertices_.size();
    vertices_.assign(vertices.begin(), vertices.end());
    if (sameCount) return;
    ClearVertexAttributes();
    // Empties each list but keeps the number of sub-meshes, so sub-mesh indices held by callers
    // stay in range.
    for (auto& sub : subMeshes_) sub.clear();
}

void Mesh::SetNormals(std::span<const Vector3> normals) {
    if (!normals.empty()) CheckCount(normals.size(), "normal");
    normals_.assign(normals.begin(), normals.end());
}

void Mesh::SetTangents(std::span<const Vector4> tangents) {
    if (!tangents.empty()) CheckCount(tangents.size(), "tangent");
    tangents_.assign(tangents.begin(), tangents.end());
}

void Mesh::SetColors(std::span<const Color> colors) {
    if (!colors.empty()) CheckCount(colors.size(), "colour");
    colors_.assign(colors.begin(), colors.end());
}

void Mesh::SetUVs(int channel, std::span<const Vector2> uvs) {
    CheckChannel(channel);
    if (!uvs.empty()) CheckCount(uvs.size(), "UV");
    uvs_[channel].clear();
    // Pads to four components: (0.5, 0.25) is stored as (0.5, 0.25, 0, 0) with dimension 2, and
    // reads back as a Vector3 of (0.5, 0.25, 0).
    for (const Vector2& v : uvs) uvs_[channel].push_back({v.x, v.y, 0, 0});
    uvDims_[channel] = uvs.empty() ? 0 : 2;
}

void Mesh::SetUVs(int channel, std::span<const Vector3> uvs) {
    CheckChannel(channel);
    if (!uvs.empty()) CheckCount(uvs.size(), "UV");
    uvs_[channel].clear();
    for (const Vector3& v : uvs) uvs_[channel].push_back({v.x, v.y, v.z, 0});
    uvDims_[channel] = uvs.empty() ? 0 : 3;
}

void Mesh::SetUVs(int channel, std::span<const Vector4> uvs) {
    CheckChannel(channel);
    if (!uvs.empty()) CheckCount(uvs.size(), "UV");
    uvs_[channel].assign(uvs.begin(), uvs.end());
    uvDims_[channel] = uvs.empty() ? 0 : 4;
}

void Mesh::GetUVs(int channel, std::vector<Vector2>& out) const {
    CheckChannel(channel);
    out.clear();
    for (const Vector4& v : uvs_[channel]) out.push_back({v.x, v.y});
}

void Mesh::GetUVs(int channel, std::vector<Vector3>& out) const {
    CheckChannel(channel);
    out.clear();
    for (const Vector4& v : uvs_[channel]) out.push_back({v.x, v.y, v.z});
}

void Mesh::GetUVs(int channel, std::vector<Vector4>& out) const {
    CheckChannel(channel);
    out = uvs_[channel];
}

int Mesh::GetUVDimension(int channel) const {
    CheckChannel(channel);
    return uvDims_[channel];
}

int Mesh::GetVertexAttributeDimension(VertexAttribute attribute) const {
    switch (attribute) {
        case VertexAttribute::Position: return vertices_.empty() ? 0 : 3;
        case VertexAttribute::Normal: return normals_.empty() ? 0 : 3;
        case VertexAttribute::Tangent: return tangents_.empty() ? 0 : 4;
        case VertexAttribute::Color: return colors_.empty() ? 0 : 4;
        default: {
            // The TexCoord values are consecutive, so the difference is the channel: TexCoord2 is
            // 6, TexCoord0 is 4, giving channel 2. A value beyond TexCoord7 fails the channel
            // check and throws.
            int channel = static_cast<int>(attribute) - static_cast<int>(VertexAttribute::TexCoord0);
            return GetUVDimension(channel);
        }
    }
}

bool Mesh::HasVertexAttribute(VertexAttribute attribute) const { return GetVertexAttributeDimension(attribute) != 0; }

void Mesh::setSubMeshCount(int count) {
    // Must come before the cast, which would turn a negative count into a huge size.
    if (count < 0) throw std::invalid_argument("Mesh: negative sub-mesh count");
    subMeshes_.resize(static_cast<size_t>(count));
}

void Mesh::SetTriangles(std::span<const int> triangles, int subMesh) {
    if (subMesh < 0 || subMesh >= subMeshCount()) throw std::out_of_range("Mesh: sub-mesh " + std::to_string(subMesh));
    if (triangles.size() % 3 != 0) throw std::invalid_argument("Mesh: triangle index count is not a multiple of 3");
    // Every index is checked before the list is replaced, so a throw leaves the old triangles in
    // place. With 4 vertices, index 3 passes and 4 throws. An empty span passes and clears the
    // sub-mesh.
    for (int i : triangles)
        if (i < 0 || i >= vertexCount()) throw std::out_of_range("Mesh: triangle index " + std::to_string(i));
    subMeshes_[static_cast<size_t>(subMesh)].assign(triangles.begin(), triangles.end());
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) throw std::out_of_range("Mesh: sub-mesh " + std::to_string(subMesh));
    return subMeshes_[static_cast<size_t>(subMesh)];
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    // Indices are joined unshifted because all sub-meshes index the same vertex arrays.
    for (auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::ClearVertexAttributes() {
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    for (int c = 0; c < kUVChannels; ++c) {
        uvs_[c].clear();
        uvDims_[c] = 0;
    }
}

void Mesh::Clear() {
    vertices_.clear();
    ClearVertexAttributes();
    // Back to one empty sub-mesh, as in a new mesh, so the default sub-mesh 0 stays valid.
    subMeshes_.assign(1, {});
}

}  // namespace Engine::Gfx

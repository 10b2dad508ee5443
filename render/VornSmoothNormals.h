#pragma once
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/Math.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Mesh.h"
#include "render/PositionNormalMap.h"

namespace VornSys::SmoothNormals {

enum class SmoothedNormalType { FullVector3 = 0, CompressedVector2 = 1 };

// Per-vertex body of the octahedral bake. The map is only read while the job runs.
struct VORN_SYS_API BakeNormalJob {
    std::span<const Engine::Vector3> vertrx;
    std::span<const Engine::Vector3> normals;
    std::span<const Engine::Gfx::Vector4> tangants;
    const PositionNormalMap* smoothedNormals = nullptr;
    std::span<Engine::Vector2> bakedNormals;

    void Execute(int index) const;

    // Octahedral code of a unit vector; each component in [-1, 1]. The zero vector has no
    // direction and encodes as (0, 0).
    static Engine::Vector2 OctahedronNormal(Engine::Vector3 v);
};

// Same as BakeNormalJob, writing the normalised vector itself.
struct VORN_SYS_API BakeNormalJobV3 {
    std::span<const Engine::Vector3> vertrx;
    std::span<const Engine::Vector3> normals;
    std::span<const Engine::Gfx::Vector4> tangants;
    const PositionNormalMap* smoothedNormals = nullptr;
    std::span<Engine::Vector3> bakedNormals;

    void Execute(int index) const;
};

// Smoothed normals: per vertex, the sum of the normals of all vertices at exactly the same
// position, in the vertex's own tangent frame (x tangent, y bitangent, z normal), normalised.
// A mesh without tangents logs "<name> don't have tangents." and gives nothing; a mesh with
// tangents but without one normal per vertex throws std::invalid_argument. Synchronous; the map
// and the per-vertex work run on the job system, reading the mesh's own arrays.
class VORN_SYS_API VornSmoothNormals {
public:
    static std::optional<std::vector<Engine::Vector2>> ComputeSmoothedNormals(const Engine::Gfx::Mesh& mesh);
    static std::optional<std::vector<Engine::Vector3>> ComputeSmoothedNormalsV3(const Engine::Gfx::Mesh& mesh);
};

}  // namespace VornSys::SmoothNormals

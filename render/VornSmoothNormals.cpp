#include "render/VornSmoothNormals.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/gfx/Jobs.h"

namespace VornSys::SmoothNormals {

using Engine::Vector2;
using Engine::Vector3;
using Engine::Gfx::Vector4;

namespace {

constexpr int kBatchSize = 100;
constexpr float kNormalizeEpsilon = 1e-5f;

Vector3 Normalize(Vector3 v) {
    float length = v.magnitude();
    return length > kNormalizeEpsilon ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3::zero();
}

// The summed normal s, in the frame of a vertex with this normal and tangent, normalised.
Vector3 InFrame(Vector3 s, Vector3 normal, Vector4 tangent) {
    Vector3 nrm = Normalize(normal);
    Vector3 tan = Normalize(Vector3(tangent.x, tangent.y, tangent.z));
    Vector3 bit = Normalize(Vector3::Cross(nrm, tan) * tangent.w);
    Vector3 r(Vector3::Dot(tan, s), Vector3::Dot(bit, s), Vector3::Dot(nrm, s));
    return Normalize(r);
}

float Sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

Vector2 Octahedron(Vector3 v) {
    float a = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
    // Summed normals that cancel out leave no direction; (0, 0) decodes to the vertex's own normal.
    if (!(a > 0.0f)) return Vector2(0.0f, 0.0f);
    float p = v.x / a;
    float q = v.y / a;
    if (v.z > 0.0f) return Vector2(p, q);
    return Vector2((1.0f - std::fabs(q)) * Sign(p), (1.0f - std::fabs(p)) * Sign(q));
}

// Both job forms, inlined into the batch loop.
template <class Job>
Vector3 SmoothedAt(const Job& job, std::size_t i) {
    return InFrame(job.smoothedNormals->SumAt(i), job.normals[i], job.tangants[i]);
}
void Bake(const BakeNormalJob& job, std::size_t i) { job.bakedNormals[i] = Octahedron(SmoothedAt(job, i)); }
void Bake(const BakeNormalJobV3& job, std::size_t i) { job.bakedNormals[i] = SmoothedAt(job, i); }

// Read the mesh, refuse it without tangents, build the map, run the job over every vertex in
// batches and wait for it. The job reads the mesh's arrays in place.
template <class Job, class Out>
std::optional<std::vector<Out>> Compute(const Engine::Gfx::Mesh& mesh) {
    if (mesh.tangents().empty()) {
        Engine::Log::Error(mesh.name + " don't have tangents.");
        return std::nullopt;
    }
    const std::size_t n = mesh.vertices().size();
    if (mesh.normals().size() != n)
        throw std::invalid_argument("smoothed normals: mesh '" + mesh.name + "' has no normals");
    const PositionNormalMap map(mesh.vertices(), mesh.normals());
    std::vector<Out> baked(n);
    const Job job{mesh.vertices(), mesh.normals(), mesh.tangents(), &map, baked};
    Engine::Gfx::JobSystem::ParallelFor(0, static_cast<int>(n), kBatchSize, [&job](int b, int e) {
        for (int i = b; i < e; ++i) Bake(job, static_cast<std::size_t>(i));
    });
    return baked;
}

}  // namespace

Vector2 BakeNormalJob::OctahedronNormal(Vector3 v) { return Octahedron(v); }

void BakeNormalJob::Execute(int index) const { Bake(*this, static_cast<std::size_t>(index)); }

void BakeNormalJobV3::Execute(int index) const { Bake(*this, static_cast<std::size_t>(index)); }

std::optional<std::vector<Vector2>> VornSmoothNormals::ComputeSmoothedNormals(const Engine::Gfx::Mesh& mesh) {
    return Compute<BakeNormalJob, Vector2>(mesh);
}

std::optional<std::vector<Vector3>> VornSmoothNormals::ComputeSmoothedNormalsV3(const Engine::Gfx::Mesh& mesh) {
    return Compute<BakeNormalJobV3, Vector3>(mesh);
}

}  // namespace VornSys::SmoothNormals

#include "render/VornSmoothNormals.h"

#include <cmath>
#include <limits>
#include <memory>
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

// The summed normal at the vertex's position, in the vertex's tangent frame, normalised.
Vector3 SmoothedInFrame(const PositionNormalMap& map, Vector3 position, Vector3 normal, Vector4 tangent) {
    Vector3 s;
    if (!map.TryGetValueReadOnly(position, s)) throw std::logic_error("smoothed normals: position missing from the map");
    Vector3 nrm = Normalize(normal);
    Vector3 tan = Normalize(Vector3(tangent.x, tangent.y, tangent.z));
    Vector3 bit = Normalize(Vector3::Cross(nrm, tan) * tangent.w);
    Vector3 r(Vector3::Dot(tan, s), Vector3::Dot(bit, s), Vector3::Dot(nrm, s));
    return Normalize(r);
}

float Sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

struct Inputs {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
};

// Steps shared by both forms: read the mesh, refuse it without tangents, fill the map in vertex order.
std::unique_ptr<PositionNormalMap> ReadInputs(const Engine::Gfx::Mesh& mesh, Inputs& in) {
    if (mesh.tangents().empty()) {
        Engine::Log::Error(mesh.name + " don't have tangents.");
        return nullptr;
    }
    const std::size_t n = mesh.vertices().size();
    if (mesh.normals().size() != n)
        throw std::invalid_argument("smoothed normals: mesh '" + mesh.name + "' has no normals");
    in.vertices = mesh.vertices();
    in.normals = mesh.normals();
    in.tangents = mesh.tangents();
    auto map = std::make_unique<PositionNormalMap>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 normal = in.normals[i];
        map->AddOrUpdate(in.vertices[i], normal, [normal](Vector3& sum) {
            sum.x += normal.x;
            sum.y += normal.y;
            sum.z += normal.z;
        });
    }
    return map;
}

}  // namespace

std::size_t PositionHash::operator()(const Vector3& v) const {
    auto canonical = [](float f) { return std::isnan(f) ? std::numeric_limits<float>::quiet_NaN() : f; };
    return Engine::Gfx::Vector3Hash{}(Vector3(canonical(v.x), canonical(v.y), canonical(v.z)));
}

bool PositionEqual::operator()(const Vector3& a, const Vector3& b) const {
    auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

Vector2 BakeNormalJob::OctahedronNormal(Vector3 v) {
    float a = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
    // Summed normals that cancel out leave no direction; (0, 0) decodes to the vertex's own normal.
    if (!(a > 0.0f)) return Vector2(0.0f, 0.0f);
    float p = v.x / a;
    float q = v.y / a;
    if (v.z > 0.0f) return Vector2(p, q);
    return Vector2((1.0f - std::fabs(q)) * Sign(p), (1.0f - std::fabs(p)) * Sign(q));
}

void BakeNormalJob::Execute(int index) const {
    const auto i = static_cast<std::size_t>(index);
    bakedNormals[i] = OctahedronNormal(SmoothedInFrame(*smoothedNormals, vertrx[i], normals[i], tangants[i]));
}

void BakeNormalJobV3::Execute(int index) const {
    const auto i = static_cast<std::size_t>(index);
    bakedNormals[i] = SmoothedInFrame(*smoothedNormals, vertrx[i], normals[i], tangants[i]);
}

std::optional<std::vector<Vector2>> VornSmoothNormals::ComputeSmoothedNormals(const Engine::Gfx::Mesh& mesh) {
    Inputs in;
    std::unique_ptr<PositionNormalMap> map = ReadInputs(mesh, in);
    if (!map) return std::nullopt;
    std::vector<Vector2> baked(in.vertices.size());
    BakeNormalJob job{in.vertices, in.normals, in.tangents, map.get(), baked};
    Engine::Gfx::JobSystem::ScheduleParallelFor(static_cast<int>(baked.size()), kBatchSize,
                                                [&job](int i) { job.Execute(i); })
        .Complete();
    return baked;
}

std::optional<std::vector<Vector3>> VornSmoothNormals::ComputeSmoothedNormalsV3(const Engine::Gfx::Mesh& mesh) {
    Inputs in;
    std::unique_ptr<PositionNormalMap> map = ReadInputs(mesh, in);
    if (!map) return std::nullopt;
    std::vector<Vector3> baked(in.vertices.size());
    BakeNormalJobV3 job{in.vertices, in.normals, in.tangents, map.get(), baked};
    Engine::Gfx::JobSystem::ScheduleParallelFor(static_cast<int>(baked.size()), kBatchSize,
                                                [&job](int i) { job.Execute(i); })
        .Complete();
    return baked;
}

}  // namespace VornSys::SmoothNormals

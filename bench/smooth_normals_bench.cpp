// Smoothed-normal bake of meshes whose faces do not share vertices (every position is split 4
// ways, as on hard-edged models), by thread count: ~100k vertices, and 1M vertices against a
// reference (one flat open-addressing table filled on one thread, then the per-vertex transform in
// parallel with a table lookup per vertex) in the same run. Texture sampling of 520k vertices.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gfx/Jobs.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/Texture2D.h"
#include "render/VornSmoothNormals.h"
#include "render/VornTextureBaker.h"

using namespace Engine;
using namespace Engine::Gfx;
using VornSys::SmoothNormals::VornSmoothNormals;

namespace {

Mesh MakeSplitGrid(int quads) {
    std::vector<Vector3> positions, normals;
    std::vector<Vector4> tangents;
    auto height = [](int x, int y) { return 0.1f * std::sin(x * 0.3f) * std::cos(y * 0.2f); };
    for (int y = 0; y < quads; ++y)
        for (int x = 0; x < quads; ++x) {
            const int cx[4] = {x, x + 1, x + 1, x}, cy[4] = {y, y, y + 1, y + 1};
            Vector3 p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = Vector3(cx[k] * 0.01f, cy[k] * 0.01f, height(cx[k], cy[k]));
            Vector3 n = Vector3::Cross(p[1] - p[0], p[3] - p[0]);
            Vector3 t = p[1] - p[0];
            for (int k = 0; k < 4; ++k) {
                positions.push_back(p[k]);
                normals.push_back(n);
                tangents.emplace_back(t.x, t.y, t.z, 1.0f);
            }
        }
    Mesh m;
    m.name = "SplitGrid";
    m.SetVertices(positions);
    m.SetNormals(normals);
    m.SetTangents(tangents);
    return m;
}

const Mesh& SplitGrid() {
    static const Mesh mesh = MakeSplitGrid(158);  // 158 * 158 quads * 4 vertices = 99856
    return mesh;
}

const Mesh& SplitGrid1M() {
    static const Mesh mesh = MakeSplitGrid(500);  // 500 * 500 quads * 4 vertices
    return mesh;
}

// The reference bake.
namespace peer {

std::uint32_t Bits(float f) {
    if (f == 0.0f) f = 0.0f;
    return std::bit_cast<std::uint32_t>(f);
}

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    std::uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h = (h ^ y) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ z) * 0x165667B19E3779F9ull;
    return static_cast<std::uint32_t>(h >> 32);
}

struct Slot {
    std::uint32_t x, y, z, used;
    Vector3 sum;
};

class Table {
public:
    explicit Table(std::size_t n) : mask_(std::bit_ceil(2 * n + 1) - 1), slots_(mask_ + 1) {}
    void Add(Vector3 p, Vector3 normal) {
        Slot& s = Probe(p);
        if (!s.used) s = {Bits(p.x), Bits(p.y), Bits(p.z), 1, normal};
        else s.sum = Vector3(s.sum.x + normal.x, s.sum.y + normal.y, s.sum.z + normal.z);
    }
    Vector3 Find(Vector3 p) const { return const_cast<Table*>(this)->Probe(p).sum; }

private:
    Slot& Probe(Vector3 p) {
        const std::uint32_t x = Bits(p.x), y = Bits(p.y), z = Bits(p.z);
        for (std::size_t i = Hash(x, y, z) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used || (s.x == x && s.y == y && s.z == z)) return s;
        }
    }
    std::size_t mask_;
    std::vector<Slot> slots_;
};

Vector3 Normalize(Vector3 v) {
    float length = v.magnitude();
    return length > 1e-5f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3::zero();
}

std::vector<Vector3> SmoothedNormalsV3(const Mesh& mesh, tbb::task_arena& arena) {
    const auto& positions = mesh.vertices();
    const auto& normals = mesh.normals();
    const auto& tangents = mesh.tangents();
    const std::size_t n = positions.size();
    Table table(n);
    for (std::size_t i = 0; i < n; ++i) table.Add(positions[i], normals[i]);
    std::vector<Vector3> out(n);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 1024), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i != r.end(); ++i) {
                const Vector3 s = table.Find(positions[i]);
                const Vector4 t = tangents[i];
                const Vector3 nrm = Normalize(normals[i]);
                const Vector3 tan = Normalize(Vector3(t.x, t.y, t.z));
                const Vector3 bit = Normalize(Vector3::Cross(nrm, tan) * t.w);
                out[i] = Normalize(Vector3(Vector3::Dot(tan, s), Vector3::Dot(bit, s), Vector3::Dot(nrm, s)));
            }
        });
    });
    return out;
}

}  // namespace peer

// Times bake(mesh) with the job system at state.range(0) threads.
template <class Bake>
void TimeBake(benchmark::State& state, const Mesh& mesh, Bake bake) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(bake(mesh));
    state.SetItemsProcessed(state.iterations() * mesh.vertexCount());
    JobSystem::SetWorkerCount(0);
}

void BM_SmoothedNormalsV3(benchmark::State& state) {
    TimeBake(state, SplitGrid(), VornSmoothNormals::ComputeSmoothedNormalsV3);
}
BENCHMARK(BM_SmoothedNormalsV3)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmoothedNormalsOctahedral(benchmark::State& state) {
    TimeBake(state, SplitGrid(), VornSmoothNormals::ComputeSmoothedNormals);
}
BENCHMARK(BM_SmoothedNormalsOctahedral)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmoothedNormalsV3_1M(benchmark::State& state) {
    TimeBake(state, SplitGrid1M(), VornSmoothNormals::ComputeSmoothedNormalsV3);
}
BENCHMARK(BM_SmoothedNormalsV3_1M)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerFlatHashV3_1M(benchmark::State& state) {
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    TimeBake(state, SplitGrid1M(), [&arena](const Mesh& mesh) { return peer::SmoothedNormalsV3(mesh, arena); });
}
BENCHMARK(BM_PeerFlatHashV3_1M)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SampleTexture_520k(benchmark::State& state) {
    using VornSys::TextureBaker::VornTextureBaker;
    static const Mesh mesh = [] {
        const int n = 520000;
        Mesh m;
        std::vector<Vector3> positions(n);
        std::vector<Vector2> uvs;
        for (int i = 0; i < n; ++i) uvs.emplace_back((i % 1000) / 1000.0f, (i / 1000) / 520.0f);
        m.SetVertices(positions);
        m.SetUVs(0, uvs);
        return m;
    }();
    static const auto texture = [] {
        auto t = std::make_shared<Texture2D>(1024, 1024, TextureFormat::RGBA32);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x) t->SetPixel(x, y, {x / 1024.0f, y / 1024.0f, 0.5f, 1});
        t->Apply();
        return t;
    }();
    TimeBake(state, mesh, [](const Mesh& m) { return VornTextureBaker::SampleTexture(m, texture); });
}
BENCHMARK(BM_SampleTexture_520k)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

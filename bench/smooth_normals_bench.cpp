// Smoothed-normal bake of a ~100k-vertex mesh whose faces do not share vertices (every position
// is split 4 ways, as on hard-edged models), by thread count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/gfx/Jobs.h"
#include "engine/gfx/Mesh.h"
#include "render/VornSmoothNormals.h"

using namespace Engine;
using namespace Engine::Gfx;
using VornSys::SmoothNormals::VornSmoothNormals;

namespace {

const Mesh& SplitGrid() {
    static const Mesh mesh = [] {
        const int quads = 158;  // 158 * 158 quads * 4 vertices = 99856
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
    }();
    return mesh;
}

void BM_SmoothedNormalsV3(benchmark::State& state) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    const Mesh& mesh = SplitGrid();
    for (auto _ : state) benchmark::DoNotOptimize(VornSmoothNormals::ComputeSmoothedNormalsV3(mesh));
    state.SetItemsProcessed(state.iterations() * mesh.vertexCount());
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_SmoothedNormalsV3)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmoothedNormalsOctahedral(benchmark::State& state) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    const Mesh& mesh = SplitGrid();
    for (auto _ : state) benchmark::DoNotOptimize(VornSmoothNormals::ComputeSmoothedNormals(mesh));
    state.SetItemsProcessed(state.iterations() * mesh.vertexCount());
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_SmoothedNormalsOctahedral)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

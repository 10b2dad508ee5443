// The CPU texture resize by slice count: 1024 x 1024 to 2048 x 2048, point and bilinear. Each
// run includes reading the source pixels and writing and applying the result.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/gfx/Texture2D.h"
#include "stage/TextureScale.h"

using Engine::Gfx::Color;
using Engine::Gfx::Texture2D;
using TextureTools::TextureScale;

namespace {

constexpr int kSource = 1024;
// Twice kSource along each side, so one run writes four target pixels for each source pixel.
constexpr int kTarget = 2048;

std::vector<Color> SourcePixels() {
    std::vector<Color> pixels;
    pixels.reserve(static_cast<size_t>(kSource) * kSource);
    for (int y = 0; y < kSource; ++y)
        for (int x = 0; x < kSource; ++x) pixels.emplace_back(x / float(kSource), y / float(kSource), 0.5f, 1.0f);
    return pixels;
}

void Run(benchmark::State& state, bool bilinear) {
    // The slice count is a static setting, so it is set before the loop and holds for every
    // iteration of this run.
    TextureScale::SetProcessorCount(static_cast<int>(state.range(0)));
    const std::vector<Color> pixels = SourcePixels();
    Texture2D tex(kSource, kSource, Engine::Gfx::TextureFormat::RGBAFloat);
    for (auto _ : state) {
        // The resize works on tex itself, so each iteration must bring back the 1024 source first;
        // the pause keeps that reset out of the measured time.
        state.PauseTiming();
        tex.Reinitialize(kSource, kSource);
        tex.SetPixels(pixels);
        state.ResumeTiming();
        if (bilinear)
            TextureScale::Bilinear(tex, kTarget, kTarget);
        else
            TextureScale::Point(tex, kTarget, kTarget);
        benchmark::DoNotOptimize(tex.Storage().data());
    }
    // Items are target pixels: 2048 * 2048 = 4194304 per iteration.
    state.SetItemsProcessed(state.iterations() * kTarget * kTarget);
    // The static setting would outlive this benchmark, so it does not stay at the last slice
    // count.
    TextureScale::SetProcessorCount(0);
}

void BM_PointUpscale(benchmark::State& state) { Run(state, false); }
void BM_BilinearUpscale(benchmark::State& state) { Run(state, true); }

// Wall time is reported because CPU time of the calling thread would miss work done on other
// threads.
BENCHMARK(BM_PointUpscale)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BilinearUpscale)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

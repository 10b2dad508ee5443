// Full-screen kernel throughput by thread count, and the PNG codec on a camera-sized picture.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/gfx/Gfx.h"

using namespace Engine::Gfx;

namespace {

std::shared_ptr<Texture2D> Source(int w, int h) {
    auto t = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, {x / float(w), y / float(h), 0.5f, 1});
    t->Apply();
    return t;
}

void BM_CopyBlit1080p(benchmark::State& state) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    auto src = Source(1920, 1080);
    auto dst = std::make_shared<RenderTexture>(960, 540, 0, RenderTextureFormat::DefaultHDR);
    for (auto _ : state) {
        Graphics::Blit(src, dst);
        benchmark::DoNotOptimize(dst->Storage().data());
    }
    state.SetItemsProcessed(state.iterations() * 960 * 540);
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_CopyBlit1080p)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodePng(benchmark::State& state) {
    auto src = Source(1024, 1024);
    for (auto _ : state) benchmark::DoNotOptimize(ImageConversion::EncodeToPNG(*src));
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
    auto png = ImageConversion::EncodeToPNG(*Source(1024, 1024));
    Texture2D tex(1, 1);
    for (auto _ : state) benchmark::DoNotOptimize(ImageConversion::LoadImage(tex, png));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(png.size()));
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

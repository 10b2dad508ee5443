// One bloom frame of a 1920 x 1080 camera (glow only, and with the fantastic blur pyramid), and
// one dual Kawase blur of a 1920 x 1080 render texture, by thread count.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/gfx/Gfx.h"
#include "render/DualKawaseBlur.h"
#include "render/VornBloom.h"
#include "render/VornBloomRendererFeature.h"

using namespace Engine::Gfx;
using VornSys::VornEffect::VornBloom;

namespace {

void Paint(RenderTexture& t) {
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const bool light = ((x / 96) + (y / 96)) % 5 == 0;
            t.Write(x, y, light ? Color(2.0f, 1.6f, 1.2f, 1) : Color(x / 1920.0f * 0.4f, y / 1080.0f * 0.4f, 0.2f, 1));
        }
}

void BM_BloomFrame1080p(benchmark::State& state) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    const bool fantastic = state.range(1) != 0;
    auto& pipeline = RenderPipeline::Current();
    auto& volumes = VolumeManager::Instance();
    pipeline.Clear();
    volumes.Clear();

    auto profile = std::make_shared<VolumeProfile>();
    VornBloom& settings = profile->Add<VornBloom>();
    settings.Intensity.Override(1.0f);
    settings.Threshold.Override(0.8f);
    settings.FantasticBloom.Override(fantastic);
    auto volume = std::make_shared<Volume>();
    volume->sharedProfile = profile;
    volumes.Register(volume);

    auto camera = std::make_shared<Camera>();
    camera->clearFlags = CameraClearFlags::Nothing;
    camera->targetTexture = std::make_shared<RenderTexture>(1920, 1080, 0, RenderTextureFormat::DefaultHDR);
    Paint(*camera->targetTexture);
    const std::vector<Color> image = camera->targetTexture->Texels();
    pipeline.AddCamera(camera);
    auto feature = std::make_shared<VornBloomRendererFeature>();
    feature->shader = Shader::Find("Custom/VornBloom");
    pipeline.AddFeature(feature);

    for (auto _ : state) {
        state.PauseTiming();
        camera->targetTexture->UploadTexels(image);
        state.ResumeTiming();
        pipeline.Render();
        benchmark::DoNotOptimize(camera->targetTexture->Texels().data());
    }
    pipeline.Clear();
    volumes.Clear();
    RenderTexturePool::Shared().ReleaseFree();
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_BloomFrame1080p)
    ->ArgNames({"threads", "fantastic"})
    ->ArgsProduct({{1, 2, 4, 6}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DualKawaseBlur1080p(benchmark::State& state) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    auto source = std::make_shared<RenderTexture>(1920, 1080, 0, RenderTextureFormat::Default);
    Paint(*source);
    DualKawaseBlur blur;
    blur.Iteration = 4;
    blur.RTDownScaling = 2;
    blur.BlurRadius = 1.5f;
    for (auto _ : state) benchmark::DoNotOptimize(blur.BlurTexture(source)->Texels().data());
    RenderTexturePool::Shared().ReleaseFree();
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_DualKawaseBlur1080p)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

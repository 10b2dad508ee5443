// One bloom frame of a 1920 x 1080 camera (glow only, and with the fantastic blur pyramid), and
// one dual Kawase blur of a 1920 x 1080 render texture, by thread count; beside them, in the same
// run, the same chains of passes written with OpenCV on float RGBA images (the peer), and the
// memory of a steady bloom frame loop: its peak resident size and the texture storage it
// allocates after its first frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/gfx/Gfx.h"
#include "render/DualKawaseBlur.h"
#include "render/VornBloom.h"
#include "render/VornBloomRendererFeature.h"

using namespace Engine::Gfx;
using VornSys::VornEffect::VornBloom;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

bool Light(int x, int y) { return ((x / 96) + (y / 96)) % 5 == 0; }

Color PaintAt(int x, int y) {
    return Light(x, y) ? Color(2.0f, 1.6f, 1.2f, 1) : Color(x / 1920.0f * 0.4f, y / 1080.0f * 0.4f, 0.2f, 1);
}

void Paint(RenderTexture& t) {
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.Write(x, y, PaintAt(x, y));
}

// The same picture as a float RGBA image for the peer (clamped to [0, 1] for an 8-bit source).
cv::Mat PaintMat(bool ldr) {
    cv::Mat m(kHeight, kWidth, CV_32FC4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color c = PaintAt(x, y);
            if (ldr) c = Color(std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f), 1.0f);
            m.at<cv::Vec4f>(y, x) = cv::Vec4f(c.r, c.g, c.b, c.a);
        }
    return m;
}

// A camera with the bloom on its own volume; torn down when it goes out of scope.
struct BloomScene {
    explicit BloomScene(bool fantastic) {
        RenderPipeline::Current().Clear();
        VolumeManager::Instance().Clear();
        auto profile = std::make_shared<VolumeProfile>();
        VornBloom& settings = profile->Add<VornBloom>();
        settings.Intensity.Override(1.0f);
        settings.Threshold.Override(0.8f);
        settings.FantasticBloom.Override(fantastic);
        volume = std::make_shared<Volume>();
        volume->sharedProfile = profile;
        VolumeManager::Instance().Register(volume);

        camera = std::make_shared<Camera>();
        camera->clearFlags = CameraClearFlags::Nothing;
        camera->targetTexture = std::make_shared<RenderTexture>(kWidth, kHeight, 0, RenderTextureFormat::DefaultHDR);
        image = std::make_shared<RenderTexture>(kWidth, kHeight, 0, RenderTextureFormat::DefaultHDR);
        Paint(*image);
        camera->targetTexture->CopyTexelsFrom(*image);
        RenderPipeline::Current().AddCamera(camera);
        auto feature = std::make_shared<VornBloomRendererFeature>();
        feature->shader = Shader::Find("Custom/VornBloom");
        RenderPipeline::Current().AddFeature(feature);
    }
    ~BloomScene() {
        RenderPipeline::Current().Clear();
        VolumeManager::Instance().Clear();
        RenderTexturePool::Shared().ReleaseFree();
        TexelStorage::TrimPool();
    }
    void Reset() { camera->targetTexture->CopyTexelsFrom(*image); }
    VolumePtr volume;
    CameraPtr camera;
    RenderTexturePtr image;
};

void BM_BloomFrame1080p(benchmark::State& state) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    {
        BloomScene scene(state.range(1) != 0);
        for (auto _ : state) {
            state.PauseTiming();
            scene.Reset();
            state.ResumeTiming();
            RenderPipeline::Current().Render();
            benchmark::DoNotOptimize(scene.camera->targetTexture->Storage().data());
        }
    }
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_BloomFrame1080p)
    ->ArgNames({"threads", "fantastic"})
    ->ArgsProduct({{1, 2, 4, 6}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The glow frame's passes on float RGBA: copy of the camera image, a thresholded resize to a
// third, one halving, the upsample blended by the scatter, and the composite at full size.
void BM_BloomFramePeerOpenCV1080p(benchmark::State& state) {
    cv::setNumThreads(static_cast<int>(state.range(0)));
    const cv::Mat image = PaintMat(false);
    cv::Mat camera = image.clone(), copy, level0, level1, up1, up0, glow, full;
    const float threshold = 0.8f * 0.8f, scatter = 0.05f + 0.9f * 0.7f;
    for (auto _ : state) {
        state.PauseTiming();
        image.copyTo(camera);
        state.ResumeTiming();
        camera.copyTo(copy);
        cv::resize(copy, level0, cv::Size(kWidth / 3, kHeight / 3), 0, 0, cv::INTER_LINEAR);
        cv::subtract(level0, cv::Scalar(threshold, threshold, threshold, 0), level0);
        cv::max(level0, cv::Scalar::all(0), level0);
        cv::pyrDown(level0, level1);
        cv::pyrUp(level1, up1, level0.size());
        cv::addWeighted(level0, 1.0 - scatter, up1, scatter, 0.0, up0);
        cv::resize(up0, full, camera.size(), 0, 0, cv::INTER_LINEAR);
        cv::add(copy, full, camera);
        benchmark::DoNotOptimize(camera.data);
    }
    cv::setNumThreads(-1);
}
BENCHMARK(BM_BloomFramePeerOpenCV1080p)->ArgName("threads")->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

long PeakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// 100 glow frames at six threads: the peak resident size over them (MiB) and the texture
// storage blocks allocated in frames 2 to 100 (the goal is none).
void BM_BloomFrameLoopMemory1080p(benchmark::State& state) {
    JobSystem::SetWorkerCount(6);
    {
        BloomScene scene(false);
        for (auto _ : state) {
            std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from the present size
            RenderPipeline::Current().Render();
            const std::uint64_t afterFirst = TexelStorage::AllocationCount();
            for (int frame = 2; frame <= 100; ++frame) {
                scene.Reset();
                RenderPipeline::Current().Render();
            }
            state.counters["texture_allocs_frames_2_100"] =
                static_cast<double>(TexelStorage::AllocationCount() - afterFirst);
            state.counters["peak_rss_mib"] = static_cast<double>(PeakRssKiB()) / 1024.0;
        }
    }
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_BloomFrameLoopMemory1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DualKawaseBlur1080p(benchmark::State& state) {
    JobSystem::SetWorkerCount(static_cast<unsigned>(state.range(0)));
    auto source = std::make_shared<RenderTexture>(kWidth, kHeight, 0, RenderTextureFormat::Default);
    Paint(*source);
    {
        DualKawaseBlur blur;
        blur.Iteration = 4;
        blur.RTDownScaling = 2;
        blur.BlurRadius = 1.5f;
        for (auto _ : state) benchmark::DoNotOptimize(blur.BlurTexture(source)->Storage().data());
    }
    RenderTexturePool::Shared().ReleaseFree();
    TexelStorage::TrimPool();
    JobSystem::SetWorkerCount(0);
}
BENCHMARK(BM_DualKawaseBlur1080p)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The blur's passes on float RGBA: a copy at half size, four downsampling levels (the first at
// that size), three upsamples back to it, and the copy out at full size.
void BM_DualKawaseBlurPeerOpenCV1080p(benchmark::State& state) {
    cv::setNumThreads(static_cast<int>(state.range(0)));
    const cv::Mat source = PaintMat(true);
    cv::Mat copy, down[4], up[3], out;
    for (auto _ : state) {
        cv::resize(source, copy, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_LINEAR);
        cv::GaussianBlur(copy, down[0], cv::Size(5, 5), 0);
        for (int i = 1; i < 4; ++i) cv::pyrDown(down[i - 1], down[i]);
        cv::pyrUp(down[3], up[2], down[2].size());
        cv::pyrUp(up[2], up[1], down[1].size());
        cv::pyrUp(up[1], up[0], down[0].size());
        cv::resize(up[0], out, source.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(-1);
}
BENCHMARK(BM_DualKawaseBlurPeerOpenCV1080p)->ArgName("threads")->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

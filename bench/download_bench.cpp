// Downloader hot paths: the byte counter every part thread calls per 4 KiB read, the resume
// record text written after each finished part, the display texts of the progress report, and
// queueing a large batch of requests.
#include <benchmark/benchmark.h>

#include <string>

#include "download/TestAccess.h"
#include "download/FileCachedInfo.h"
#include "download/VornDownloadManager.h"

using namespace VornSys::Download;

static void BM_OnReceive(benchmark::State& state) {
    if (state.thread_index() == 0) TestAccess::ResetDownloads();
    for (auto _ : state) VornDownloadManager::OnReceive(4096);
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_OnReceive)->ThreadRange(1, 32)->UseRealTime();

static void BM_RecordText(benchmark::State& state) {
    const std::int64_t parts = state.range(0);
    auto record = FileCachedInfo::Create("http://127.0.0.1/file.bin", "0123abcd", parts * VornDownloadConfig::PartSize,
                                         VornDownloadConfig::PartSize);
    for (auto _ : state) {
        record.UpdateProgress(0, VornDownloadConfig::PartSize);
        benchmark::DoNotOptimize(record.ToText());
    }
}
BENCHMARK(BM_RecordText)->Arg(1)->Arg(21)->Arg(200);

static void BM_DisplayTexts(benchmark::State& state) {
    std::int64_t n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VornDownloadManager::GetDisplaySize(n));
        benchmark::DoNotOptimize(VornDownloadManager::GetDisplaySpeed(static_cast<float>(n)));
        n = n * 3 + 1;
        if (n > (std::int64_t{1} << 40)) n = 1;
    }
}
BENCHMARK(BM_DisplayTexts);

// Queueing a batch on the main thread: each request checks the url cache and the target in use.
static void BM_Queue3000Requests(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TestAccess::ResetDownloads();
        state.ResumeTiming();
        for (int i = 0; i < 3000; ++i)
            benchmark::DoNotOptimize(
                VornDownloadManager::DownloadAsync("http://127.0.0.1:1/q/f" + std::to_string(i) + ".bin", "/nonexistent/q"));
    }
    TestAccess::ResetDownloads();
}
BENCHMARK(BM_Queue3000Requests)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// One small asset loaded (and released) from a large bundle: 64 entries, about 6 MB, the asked
// one 256 bytes. From the built-in copy (no hash check) and from the cache (checked against the
// manifest). peak_heap_bytes: the most heap in use during the runs, above what was in use before.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "engine/PackageTestKit.h"
#include "engine/assets/PackageManager.h"
#include "engine/assets/ResourcePackage.h"
#include "engine/core/TestAccess.h"

namespace fs = std::filesystem;
using namespace Engine::Assets;

// The counting operator new and delete below hand out malloc's blocks.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void Counted(void* p) {
    if (!p) return;
    std::size_t now = g_live += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Counted(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p) g_live -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kAssets = 64;
constexpr std::size_t kLargeAsset = 96 * 1024;
const std::string kSmall = "Small/asset.bin";

struct Package {
    fs::path root;
    double now = 0;
    ResourcePackage* package = nullptr;

    explicit Package(PlayMode mode) {
        std::string pattern = (fs::temp_directory_path() / "vorn-asset-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        Engine::Runtime::Reset();
        Engine::TestAccess::SetClock([this] { return now; });
        PackageManager::Initialize();
        VornTest::PackageKit kit;
        kit.oneBundle = true;
        for (int i = 0; i + 1 < kAssets; ++i)
            kit.files.push_back({"Large/" + std::to_string(i) + ".bin", EntryKind::RawFile,
                                 std::string(kLargeAsset, static_cast<char>('a' + i % 26))});
        kit.files.push_back({kSmall, EntryKind::RawFile, std::string(256, 's')});
        kit.Make();
        kit.WriteBuiltin(root / "streaming");
        package = PackageManager::CreatePackage(kit.package, kit.version);
        InitializeParameters p;
        p.playMode = mode;
        p.builtinRoot = root / "streaming";
        p.cacheRoot = root / "cache";
        auto op = package->InitializeAsync(p);
        if (!VornTest::PumpUntil([&] { return op->IsDone(); }, now) || op->Status() != OperationStatus::Succeed)
            std::abort();
        if (mode == PlayMode::HostPlayMode)
            WriteFileAtomic(package->CacheFolder() / "0.bundle", kit.contents.bundles.at("0.bundle"));
    }
    ~Package() {
        PackageManager::Destroy();
        Engine::Runtime::Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void Run(benchmark::State& state, PlayMode mode) {
    Package pkg(mode);
    // One load first: whatever a first load sets up is not what a load costs.
    pkg.package->LoadRawFileSync(kSmall).Release();
    std::size_t before = g_live.load();
    g_peak = before;
    for (auto _ : state) {
        auto handle = pkg.package->LoadRawFileSync(kSmall);
        if (handle.Status() != OperationStatus::Succeed) {
            state.SkipWithError(handle.LastError().c_str());
            break;
        }
        benchmark::DoNotOptimize(handle.GetRawFileText());
        handle.Release();
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(g_peak.load() - before);
}

void BM_SmallAssetFromLargeBuiltinBundle(benchmark::State& state) { Run(state, PlayMode::OfflinePlayMode); }
void BM_SmallAssetFromLargeCachedBundle(benchmark::State& state) { Run(state, PlayMode::HostPlayMode); }

}  // namespace

BENCHMARK(BM_SmallAssetFromLargeBuiltinBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallAssetFromLargeCachedBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Host commands end to end: a touch command posted from the host side, delivered by the frame
// loop, decoded, converted and raised to a subscriber; and one host notification through JNI.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "bridge/MessageCenter.h"
#include "bridge/NativeBridge.h"
#include "bridge/ParamConvert.h"
#include "engine/core/HostMessages.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/java/EmbeddedJvm.h"
#include "engine/java/Interop.h"
#include "engine/java/JniBackend.h"

namespace {
// Per thread and not atomic, so counting costs next to nothing; the commands run on one thread.
thread_local std::uint64_t g_allocations = 0;
}  // namespace

// Counts every allocation of the process, the libraries' included. (GCC takes the malloc/free
// pairs below for a mismatch once they are inlined into each other.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Corvalo::NativeBridge;

const std::string kTouch = R"({"Params":[512.5,"1024.25"]})";

struct Stage {
    Stage() {
        Engine::Runtime::Reset();
        bridge = NativeBridge::Instance();
        token = Corvalo::MessageCenter::NativeOnTouchesMoved.Subscribe([this](const float& x, const float& y) {
            sum += x + y;
        });
    }
    ~Stage() {
        token->Release();
        Engine::Runtime::Reset();
    }
    NativeBridge* bridge = nullptr;
    std::shared_ptr<VornSys::Base::IRelease> token;
    double sum = 0;
};

void Report(benchmark::State& state, std::uint64_t allocations, std::int64_t commands) {
    state.SetItemsProcessed(commands);
    state.counters["allocs/cmd"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(commands ? commands : 1));
}

// Post from the host side, then one frame delivers the batch.
void BM_TouchCommandEndToEnd(benchmark::State& state) {
    Stage stage;
    const std::string name = NativeBridge::ObjectName();
    const auto batch = state.range(0);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto before = g_allocations;
        for (std::int64_t i = 0; i < batch; ++i) Engine::HostMessages::Post(name, "nativeOnTouchesMoved", kTouch);
        Engine::Runtime::Tick();
        allocations += g_allocations - before;
    }
    benchmark::DoNotOptimize(stage.sum);
    Report(state, allocations, state.iterations() * batch);
}
BENCHMARK(BM_TouchCommandEndToEnd)->Arg(1)->Arg(1000);

// Decode, convert and raise only: the command called as the delivery calls it.
void BM_TouchCommandDirect(benchmark::State& state) {
    Stage stage;
    const auto* method = stage.bridge->FindHostMethod("nativeOnTouchesMoved");
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto before = g_allocations;
        (*method)(kTouch);
        allocations += g_allocations - before;
    }
    benchmark::DoNotOptimize(stage.sum);
    Report(state, allocations, state.iterations());
}
BENCHMARK(BM_TouchCommandDirect);

void BM_LenientFloatConversion(benchmark::State& state) {
    const VornSys::Tools::Json item = "1024.25";
    for (auto _ : state) benchmark::DoNotOptimize(Corvalo::ParamConvert::ToFloat(item));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LenientFloatConversion);

// The stand-in host's classes from the test build: $VORN_JNI_CLASSES, else beside this program.
std::string JniClasses() {
    if (const char* p = std::getenv("VORN_JNI_CLASSES")) return p;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path().parent_path() / "tests" / "jni" / "classes").string();
}

void BM_JniNotification(benchmark::State& state) {
    static bool started = false;
    static std::string failure;
    if (!started && failure.empty()) {
        const std::string classes = JniClasses();
        if (classes.empty() || !std::filesystem::exists(classes + "/com/pirkwell/juvo/unity/UnityJniBridge.class")) {
            failure = "stand-in host classes not found (build jni_tests or set VORN_JNI_CLASSES)";
        } else {
            try {
                Engine::Java::JvmSettings settings;
                settings.options = {"-Djava.class.path=" + classes, "-Xrs"};
                Engine::Java::SetBackend(
                    std::make_shared<Engine::Java::JniBackend>(Engine::Java::EmbeddedJvm::Start(settings)));
                started = true;
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
    }
    if (!started) {
        state.SkipWithError(failure.c_str());
        return;
    }
    Stage stage;
    auto cls = Engine::Java::FindClass(NativeBridge::kHostClass);
    stage.bridge->SetCurrentSceneType(0);  // resolve the host once
    std::int64_t n = 0;
    for (auto _ : state) {
        stage.bridge->UpdateProgress(0.5f, "progress");
        if (++n % 4096 == 0) Engine::Java::CallStatic(cls, "clearCalls", Engine::Java::Returns::Void());
    }
    Engine::Java::CallStatic(cls, "clearCalls", Engine::Java::Returns::Void());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JniNotification);

}  // namespace

BENCHMARK_MAIN();

// Broadcast cost of a typed event with 1, 10 and 100 handlers, and the allocations it makes
// (counted by replacing the global operator new of this program; must be 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "framework/SimpleEvent.h"

namespace {
std::atomic<long> g_allocations{0};
}

// The replaced operators pair malloc with free throughout.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Receiver {
    long sum = 0;
    void On(int v, float f) { sum += v + static_cast<long>(f); }
};

long g_free_sum = 0;
void FreeHandler(int v, float) { g_free_sum += v; }

void RunBroadcast(benchmark::State& state, int kind) {
    const int handlers = static_cast<int>(state.range(0));
    VornSys::Base::SimpleEvent<int, float> ev;
    std::vector<Receiver> receivers(static_cast<std::size_t>(handlers));
    long lambdaSum = 0;
    for (int i = 0; i < handlers; ++i) {
        if (kind == 0) ev.AddEventHandler({&receivers[static_cast<std::size_t>(i)], &Receiver::On});
        else if (kind == 1) ev.AddEventHandler([&lambdaSum](int v, float) { lambdaSum += v; });
        else ev.AddEventHandler(&FreeHandler);
    }
    long before = g_allocations.load();
    int arg = 0;
    for (auto _ : state) {
        ev.BroadCastEvent(++arg, 1.0f);
    }
    long allocs = g_allocations.load() - before;
    benchmark::DoNotOptimize(lambdaSum);
    benchmark::DoNotOptimize(receivers.data());
    state.counters["allocs_per_broadcast"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["ns_per_handler"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * handlers,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BroadcastMember(benchmark::State& s) { RunBroadcast(s, 0); }
void BM_BroadcastLambda(benchmark::State& s) { RunBroadcast(s, 1); }
void BM_BroadcastFunction(benchmark::State& s) { RunBroadcast(s, 2); }

}  // namespace

BENCHMARK(BM_BroadcastMember)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_BroadcastLambda)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_BroadcastFunction)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK_MAIN();

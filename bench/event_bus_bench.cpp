// EventManager::Update delivering 1k, 10k and 100k posted messages: the time per message stays
// flat (delivery is linear in the queue length).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Time.h"
#include "framework/EventManager.h"

namespace {

struct Ping : VornSys::Base::IEventMessage {};

long g_delivered = 0;
void OnPing(VornSys::Base::IEventMessage*) { ++g_delivered; }

void BM_UpdateQueued(benchmark::State& state) {
    using VornSys::Base::EventManager;
    const auto n = static_cast<std::size_t>(state.range(0));
    EventManager::ClearListeners();
    EventManager::AddListener(1, &OnPing);
    auto message = std::make_shared<Ping>();
    int frame = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Time::SetFrameCount(frame);
        for (std::size_t i = 0; i < n; ++i) EventManager::PostMessage(1, message);
        Engine::Time::SetFrameCount(++frame);
        state.ResumeTiming();
        EventManager::Update();
    }
    if (EventManager::QueuedCount() != 0) state.SkipWithError("queue not drained");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["ns_per_message"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    EventManager::ClearListeners();
}

}  // namespace

BENCHMARK(BM_UpdateQueued)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

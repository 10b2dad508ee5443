/*
 * Fills a ConcurrentHashMap from one thread, then lets many workers look keys up through
 * TryGetValueReadOnly. The fill must be finished before the readers start, and nothing writes
 * while they run. Wrong answers are counted in an atomic and checked on the main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "engine/core/Math.h"
#include "engine/gfx/ConcurrentHashMap.h"
#include "engine/gfx/Jobs.h"

using namespace Engine::Gfx;

namespace {

TEST(GfxConcurrentMapReadOnly, ParallelReadersFindEverythingFilledBefore) {
    // Capacity 0 and a small one make the map grow (and split buckets lazily) while it is filled.
    for (std::size_t capacity : {std::size_t{0}, std::size_t{64}, std::size_t{20000}}) {
        ConcurrentHashMap<Engine::Vector3, Engine::Vector3, Vector3Hash> map(capacity);
        for (int i = 0; i < 20000; ++i)
            map.AddOrUpdate({static_cast<float>(i), 0.5f, -static_cast<float>(i)}, {static_cast<float>(i), 0, 0},
                            [](Engine::Vector3&) {});
        JobSystem::SetWorkerCount(8);
        std::atomic<int> wrong{0};
        // Keys 0 to 19999 exist and 20000 to 39999 do not, so hits and misses are tested in equal
        // number.
        JobSystem::ScheduleParallelFor(40000, 100, [&](int i) {
            Engine::Vector3 v;
            const bool found = map.TryGetValueReadOnly({static_cast<float>(i), 0.5f, -static_cast<float>(i)}, v);
            if (found != (i < 20000) || (found && v.x != static_cast<float>(i))) ++wrong;
        }).Complete();
        JobSystem::SetWorkerCount(0);
        EXPECT_EQ(wrong.load(), 0) << capacity;
        Engine::Vector3 v;
        EXPECT_TRUE(map.TryGetValueReadOnly({-0.0f, 0.5f, 0.0f}, v)) << "0 and -0 are one key";
    }
}

}  // namespace

#include "render/PositionNormalMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/gfx/Jobs.h"

namespace VornSys::SmoothNormals {

namespace {

using Engine::Vector3;

// Vertices per job of the hashing pass.
constexpr int kHashChunk = 16384;
// Below this many vertices one range (one job) is quicker than splitting.
constexpr std::size_t kSplitAbove = 4096;

struct Key {
    std::uint32_t x, y, z;
    bool operator==(const Key&) const = default;
};

std::uint32_t KeyBits(float f) {
    if (f == 0.0f) return 0;  // -0 too
    if (std::isnan(f)) return 0x7FC00000u;
    return std::bit_cast<std::uint32_t>(f);
}

Key KeyOf(Vector3 p) { return {KeyBits(p.x), KeyBits(p.y), KeyBits(p.z)}; }

std::uint32_t HashOf(Key k) {
    std::uint64_t h = ((static_cast<std::uint64_t>(k.x) << 32) | k.y) * 0x9E3779B97F4A7C15ull;
    h ^= k.z * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

// The hash range of a hash: its high bits; the slot within the range comes from its low bits.
unsigned RangeOf(std::uint32_t hash, unsigned ranges) {
    return static_cast<unsigned>((static_cast<std::uint64_t>(hash) * ranges) >> 32);
}

}  // namespace

PositionNormalMap::PositionNormalMap(std::span<const Vector3> positions, std::span<const Vector3> normals) {
    const std::size_t n = positions.size();
    if (normals.size() != n) throw std::invalid_argument("PositionNormalMap: one normal per position needed");
    if (n > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("PositionNormalMap: too many vertices");
    // The split only spreads the work: every sum is taken in vertex order by one job whatever it is.
    const unsigned ranges = n > kSplitAbove ? std::max(1u, Engine::Gfx::JobSystem::WorkerCount()) : 1u;

    // Hash every vertex once; count the vertices of each range (an upper bound on its entries).
    auto hashes = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    const int chunks = static_cast<int>((n + kHashChunk - 1) / kHashChunk);
    std::vector<std::uint32_t> chunkCounts(static_cast<std::size_t>(chunks) * ranges, 0);
    Engine::Gfx::JobSystem::ParallelFor(0, chunks, 1, [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c) {
            std::uint32_t* counts = chunkCounts.data() + static_cast<std::size_t>(c) * ranges;
            const std::size_t end = std::min(n, static_cast<std::size_t>(c + 1) * kHashChunk);
            for (std::size_t i = static_cast<std::size_t>(c) * kHashChunk; i < end; ++i) {
                hashes[i] = HashOf(KeyOf(positions[i]));
                ++counts[RangeOf(hashes[i], ranges)];
            }
        }
    });

    // Range r owns entries [entryBase[r], +vertices of r) and slots [slotBase[r], +capacity of r),
    // a power of two at least twice its vertex count, so probing always finds a free slot.
    std::vector<std::size_t> entryBase(ranges + 1, 0), slotBase(ranges + 1, 0);
    for (unsigned r = 0; r < ranges; ++r) {
        std::size_t vertices = 0;
        for (int c = 0; c < chunks; ++c) vertices += chunkCounts[static_cast<std::size_t>(c) * ranges + r];
        entryBase[r + 1] = entryBase[r] + vertices;
        slotBase[r + 1] = slotBase[r] + std::bit_ceil(2 * vertices + 1);
    }
    auto slots = std::make_unique_for_overwrite<std::uint32_t[]>(slotBase[ranges]);  // entry + 1; 0 empty
    auto keys = std::make_unique_for_overwrite<Key[]>(n);
    entryOf_ = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    sums_ = std::make_unique_for_overwrite<Sum[]>(n);
    std::vector<std::size_t> entries(ranges, 0);

    Engine::Gfx::JobSystem::ParallelFor(0, static_cast<int>(ranges), 1, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            std::uint32_t* table = slots.get() + slotBase[r];
            const std::size_t mask = slotBase[r + 1] - slotBase[r] - 1;
            std::fill(table, table + mask + 1, 0u);
            std::uint32_t next = static_cast<std::uint32_t>(entryBase[r]);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t hash = hashes[i];
                if (RangeOf(hash, ranges) != static_cast<unsigned>(r)) continue;
                const Key key = KeyOf(positions[i]);
                const Vector3 normal = normals[i];
                for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
                    const std::uint32_t held = table[s];
                    if (held == 0) {
                        table[s] = next + 1;
                        keys[next] = key;
                        sums_[next] = {normal.x, normal.y, normal.z};
                        entryOf_[i] = next++;
                        break;
                    }
                    if (keys[held - 1] == key) {
                        Sum& sum = sums_[held - 1];
                        sum = {sum.x + normal.x, sum.y + normal.y, sum.z + normal.z};
                        entryOf_[i] = held - 1;
                        break;
                    }
                }
            }
            entries[static_cast<std::size_t>(r)] = next - entryBase[r];
        }
    });
    for (std::size_t e : entries) count_ += e;
}

}  // namespace VornSys::SmoothNormals

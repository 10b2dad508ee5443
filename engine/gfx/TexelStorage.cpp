/*
 * Supplies the decoding tables and the pool behind TexelStorage. Acquire takes an idle block of
 * exactly the wanted size and precision, or allocates one when there is none. Reset, which the
 * destructor also calls, files the block back under the same key, stamped with the current pool
 * frame. AgePool advances that frame and frees blocks left idle too long, while TrimPool frees all
 * idle ones. One mutex guards the idle lists, their byte total and the frame counter.
 */
#include "engine/gfx/TexelStorage.h"

#include <array>
#include <atomic>
#include <bit>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

namespace Engine::Gfx {

namespace TexelCodec {

namespace {

// Widens by moving the fields: the exponent is rebiased from 15 to 127, hence + 112, and the
// mantissa moves up 13 bits. 0x3c00 has exponent 15, which becomes 127, so the result is
// 0x3f800000, or 1.0.
constexpr std::uint32_t HalfBitsToFloatBits(std::uint32_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1fu;
    std::uint32_t mantissa = h & 0x3ffu;
    if (exponent == 0x1fu) return sign | 0x7f800000u | (mantissa << 13);
    if (exponent != 0) return sign | ((exponent + 112u) << 23) | (mantissa << 13);
    if (mantissa == 0) return sign;
    int e = -14;  // a subnormal half: normalise it
    // Shifts until the implicit leading bit appears, lowering the exponent each time. 0x0001 takes
    // ten shifts, so e ends at -24 and the value is 2^-24. The loop ends because a zero mantissa
    // has already returned.
    while (!(mantissa & 0x400u)) {
        mantissa <<= 1;
        --e;
    }
    return sign | (static_cast<std::uint32_t>(e + 127) << 23) | ((mantissa & 0x3ffu) << 13);
}

template <std::size_t N, class F>
constexpr std::array<float, N> Table(F f) {
    std::array<float, N> t{};
    for (std::size_t i = 0; i < N; ++i) t[i] = f(static_cast<std::uint32_t>(i));
    return t;
}

}  // namespace

// Made at compile time, so it is there before any static constructor runs.
constexpr std::array<float, 256> kUnorm8ToFloat =
    Table<256>([](std::uint32_t i) { return static_cast<float>(i) / 255.0f; });

const float* HalfTable() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const std::array<float, 65536> table =
        Table<65536>([](std::uint32_t h) { return std::bit_cast<float>(HalfBitsToFloatBits(h)); });
    return table.data();
}

}  // namespace TexelCodec

// Goes through the real encoder and decoder, so it cannot drift from what a store does. In Unorm8,
// 0.5 becomes 127.5, rounds to the even 128 and reads back as about 0.502. Sixteen bytes hold the
// largest texel.
Color StorageRule::Apply(Color c) const {
    std::byte texel[16]{};
    TexelCodec::Encode(c, *this, texel);
    return TexelCodec::Decode(texel, precision);
}

// The pool of blocks.

namespace {

// Idle blocks older than this many frames are freed.
constexpr std::uint64_t kMaxIdleFrames = 8;

struct Block {
    std::byte* data;
    std::uint64_t idleSince;
};

struct Pool {
    std::mutex mutex;
    // Keyed by width, height and precision, so a 64x32 block never serves a 32x64 request although
    // the byte counts match.
    std::map<std::tuple<int, int, int>, std::vector<Block>> idle;
    std::size_t idleBytes = 0;
    std::uint64_t frame = 0;
    // Atomic because it is updated and read without the mutex.
    std::atomic<std::uint64_t> allocations{0};
};

Pool& ThePool() {
    static Pool* pool = new Pool();  // lives for the process: textures may be destroyed at exit
    return *pool;
}

std::size_t BytesOf(int width, int height, ChannelPrecision precision) {
    // Widened before multiplying, as the product of two ints could overflow.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BytesPerTexel(precision);
}

}  // namespace

TexelStorage TexelStorage::Acquire(int width, int height, ChannelPrecision precision) {
    TexelStorage s;
    s.width_ = width;
    s.height_ = height;
    s.precision_ = precision;
    s.bytes_ = BytesOf(width, height, precision);
    Pool& p = ThePool();
    {
        std::lock_guard lock(p.mutex);
        auto it = p.idle.find({width, height, static_cast<int>(precision)});
        if (it != p.idle.end() && !it->second.empty()) {
            // Takes the block returned last, so surplus older ones stay idle and reach their age
            // limit.
            s.data_ = it->second.back().data;
            it->second.pop_back();
            p.idleBytes -= s.bytes_;
            return s;
        }
    }
    // Allocated outside the lock. If this throws, data_ is still null and the destructor of s
    // returns nothing to the pool. The alignment must match the delete in FreeIdle.
    s.data_ = static_cast<std::byte*>(::operator new(s.bytes_, std::align_val_t{64}));
    p.allocations.fetch_add(1, std::memory_order_relaxed);
    return s;
}

void TexelStorage::Reset() {
    // Makes repeated calls harmless, and covers moved-from objects, whose data_ is null.
    if (!data_) return;
    Pool& p = ThePool();
    {
        std::lock_guard lock(p.mutex);
        // The key is built from the members, so they may be cleared only after this.
        p.idle[{width_, height_, static_cast<int>(precision_)}].push_back(Block{data_, p.frame});
        p.idleBytes += bytes_;
    }
    data_ = nullptr;
    bytes_ = 0;
    width_ = height_ = 0;
}

TexelStorage TexelStorage::Clone() const {
    if (!data_) return {};
    TexelStorage copy = Acquire(width_, height_, precision_);
    std::memcpy(copy.data_, data_, bytes_);
    return copy;
}

std::uint64_t TexelStorage::AllocationCount() { return ThePool().allocations.load(std::memory_order_relaxed); }

std::size_t TexelStorage::IdleBytes() {
    Pool& p = ThePool();
    std::lock_guard lock(p.mutex);
    return p.idleBytes;
}

namespace {
void FreeIdle(Pool& p, bool all) {
    std::vector<std::byte*> doomed;
    {
        std::lock_guard lock(p.mutex);
        // Only ageing moves the frame on. A block returned at frame 10 is kept through frame 18
        // (18 - 10 = 8) and freed at 19.
        if (!all) ++p.frame;
        for (auto it = p.idle.begin(); it != p.idle.end();) {
            const auto& [key, blocks] = *it;
            const std::size_t blockBytes =
                BytesOf(std::get<0>(key), std::get<1>(key), static_cast<ChannelPrecision>(std::get<2>(key)));
            auto& list = it->second;
            // Stable, so the kept blocks stay in order of return, with the newest at the back
            // where Acquire takes it.
            auto keep = std::stable_partition(list.begin(), list.end(), [&](const Block& b) {
                return !all && p.frame - b.idleSince <= kMaxIdleFrames;
            });
            for (auto b = keep; b != list.end(); ++b) {
                doomed.push_back(b->data);
                p.idleBytes -= blockBytes;
            }
            list.erase(keep, list.end());
            // Drops the key along with its last block, so sizes no longer in use do not pile up in
            // the map.
            it = list.empty() ? p.idle.erase(it) : std::next(it);
        }
    }
    // Freed after the lock is released, so other threads need not wait for the deallocations.
    for (std::byte* d : doomed) ::operator delete(d, std::align_val_t{64});
}
}  // namespace

void TexelStorage::AgePool() { FreeIdle(ThePool(), false); }
void TexelStorage::TrimPool() { FreeIdle(ThePool(), true); }

}  // namespace Engine::Gfx

#include "engine/core/Random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace Engine {
namespace {
struct State {
    std::mutex mutex;
    std::mt19937_64 gen{std::random_device{}()};
};
State& S() {
    static State s;
    return s;
}
// Uniform in [lo, hi], 64-bit so any pair of int bounds fits.
std::int64_t Draw(std::int64_t lo, std::int64_t hi) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(s.gen);
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.gen.seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    std::int64_t lo = minInclusive, hi = maxExclusive;
    if (lo == hi) return minInclusive;
    if (lo < hi) return static_cast<int>(Draw(lo, hi - 1));
    return static_cast<int>(Draw(hi + 1, lo));
}

int Random::RangeInclusive(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    return static_cast<int>(Draw(lo, hi));
}

float Random::value() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // 24 random bits over 2^24 - 1 gives 0 and 1 exactly.
    return static_cast<float>(static_cast<double>(s.gen() >> 40) / 16777215.0);
}

float Random::Range(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) return NAN;
    if (std::isinf(min)) return min;
    if (std::isinf(max)) return max;
    double u = value();
    // Blend instead of min + (max - min) * u, which overflows for far-apart finite bounds.
    double r = double(min) * (1.0 - u) + double(max) * u;
    return static_cast<float>(r);
}

}  // namespace Engine

// CRC-32 of a 1 GiB buffer and of a 1 GiB file (page-cached after writing): libdeflate (what
// Crc32Helper uses) against zlib's crc32.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/Crc32Helper.h"
#include "framework/StreamTools.h"

namespace {

constexpr std::size_t kGiB = std::size_t(1) << 30;

const std::vector<std::uint8_t>& Buffer() {
    static const std::vector<std::uint8_t> buf = [] {
        std::vector<std::uint8_t> b(kGiB);
        std::mt19937_64 rng(42);
        for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
            std::uint64_t v = rng();
            std::memcpy(&b[i], &v, 8);
        }
        return b;
    }();
    return buf;
}

const std::string& File() {
    static const std::string path = [] {
        auto dir = std::filesystem::temp_directory_path() / ("vorn_crc_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::string p = (dir / "gib.bin").string();
        if (!VornSys::Tools::StreamTools::WriteByteFile(p, Buffer())) std::abort();
        return p;
    }();
    return path;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("vorn_crc_bench_" + std::to_string(::getpid())), ec);
    }
} g_cleanup;

std::uint32_t ZlibCrc(const std::uint8_t* p, std::size_t n) {
    uLong crc = ::crc32(0, nullptr, 0);
    while (n > 0) {
        uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        crc = ::crc32(crc, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

void BM_Buffer_libdeflate(benchmark::State& state) {
    const auto& b = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, b.data(), b.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

void BM_Buffer_zlib(benchmark::State& state) {
    const auto& b = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(ZlibCrc(b.data(), b.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

void BM_File_Crc32Helper_libdeflate(benchmark::State& state) {
    const auto& path = File();
    for (auto _ : state) benchmark::DoNotOptimize(VornSys::Tools::Crc32Helper::CalcHash(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGiB));
}

void BM_File_zlib(benchmark::State& state) {
    const auto& path = File();
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[1 << 20]);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        uLong crc = ::crc32(0, nullptr, 0);
        std::size_t n;
        while ((n = std::fread(buf.get(), 1, 1 << 20, f)) > 0) crc = ::crc32(crc, buf.get(), static_cast<uInt>(n));
        std::fclose(f);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGiB));
}

}  // namespace

BENCHMARK(BM_Buffer_libdeflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Buffer_zlib)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_File_Crc32Helper_libdeflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_File_zlib)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();

// vornfetch: downloads files through the system's downloader, driven by the engine's frame loop.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "download/TestAccess.h"
#include "download/CrashPoints.h"
#include "download/DownloadTypes.h"
#include "download/VornDownloadManager.h"
#include "download/VornSysUpdater.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"

using namespace VornSys::Download;

namespace {

// Crash points for recovery tests: VORNFETCH_CRASH names a point ("after-record-write",
// "mid-record-write", "after-part-finished", "after-final-rename"), optionally ":N" for its N-th
// hit; VORNFETCH_CRASH_BYTES ends the process once that many bytes have been received.
std::string g_crashPoint;
long g_crashHit = 1;
std::int64_t g_crashBytes = -1;
std::atomic<long> g_hits{0};

[[noreturn]] void Die() {
    ::kill(::getpid(), SIGKILL);
    std::_Exit(137);
}

void OnCrashPoint(const char* point, std::int64_t value) {
    if (g_crashBytes >= 0 && std::strcmp(point, "received") == 0 && value >= g_crashBytes) Die();
    if (!g_crashPoint.empty() && g_crashPoint == point && g_hits.fetch_add(1) + 1 >= g_crashHit) Die();
}

void InstallCrashPoints() {
    if (const char* point = std::getenv("VORNFETCH_CRASH"); point && *point) {
        std::string s = point;
        auto colon = s.find(':');
        g_crashPoint = s.substr(0, colon);
        if (colon != std::string::npos) g_crashHit = std::max(1L, std::strtol(s.c_str() + colon + 1, nullptr, 10));
    }
    if (const char* bytes = std::getenv("VORNFETCH_CRASH_BYTES"); bytes && *bytes) g_crashBytes = std::strtoll(bytes, nullptr, 10);
    if (!g_crashPoint.empty() || g_crashBytes >= 0) SetCrashHandler(&OnCrashPoint);
}

// A whole number from lo to hi, read as the option reads it (strtoll, base prefixes and all);
// a value past 64 bits, which that reading would clamp, is out of range. `description` is what
// the help shows for the option.
CLI::Validator WholeNumber(std::int64_t lo, std::int64_t hi, const std::string& description) {
    return CLI::Validator(
        [lo, hi](std::string& input) -> std::string {
            const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
            char* end = nullptr;
            errno = 0;
            const long long value = std::strtoll(input.c_str(), &end, 0);
            if (input.empty() || end != input.c_str() + input.size())
                return "Value " + input + " must be a whole number from " + range;
            if (errno == ERANGE || value < lo || value > hi) return "Value " + input + " not in range " + range;
            return {};
        },
        description);
}

bool IsCrcText(const std::string& text) {
    if (text.empty() || text.size() > 8) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

const char* StateName(DownloadState s) {
    switch (s) {
        case DownloadState::Wait: return "Wait";
        case DownloadState::Prepared: return "Prepared";
        case DownloadState::Progressing: return "Progressing";
        case DownloadState::CheckHash: return "CheckHash";
        case DownloadState::Success: return "Success";
        case DownloadState::Failed: return "Failed";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Downloads files with the stage's resumable downloader"};
    std::string out;
    int fps = 60;
    std::int64_t limit = 0;
    bool sizeOnly = false;
    std::int64_t partSize = 0;
    std::vector<std::string> urls;
    bool tickStats = false;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // An empty folder would put the files at the root of the file system.
    const CLI::Validator folderName(
        [](std::string& input) { return input.empty() ? std::string("the folder name must not be empty") : std::string(); },
        "");
    app.add_option("--out", out, "folder the files are saved in")->required()->check(folderName);
    app.add_option("--fps", fps, "frames per second of the frame loop")->check(WholeNumber(1, 10000, "INT in [1 - 10000]"));
    app.add_option("--limit", limit, "speed limit in bytes per second")->check(WholeNumber(1, kMax, "POSITIVE"));
    app.add_flag("--size-only", sizeOnly, "check sizes only, never CRC-32");
    app.add_option("--part-size", partSize, "part size in bytes (tests)")->check(WholeNumber(1, kMax, "POSITIVE"))->group("");
    app.add_flag("--tick-stats", tickStats, "print frame tick times while five files transfer")->group("");
    app.add_option("urls", urls, "URL[#crc32] ...")->required();
    CLI11_PARSE(app, argc, argv);

    InstallCrashPoints();
    if (partSize > 0) TestAccess::SetPartSize(partSize);
    if (limit > 0) {
        VornDownloadConfig::LimitSpeed = true;
        VornDownloadConfig::LimitedSpeed = limit;
    }
    VornDownloadConfig::CheckType = sizeOnly ? CheckType::FileSize : CheckType::CRC32;
    VornDownloadManager::OnProgress = [](float fraction, const std::string& received, const std::string& total,
                                         const std::string& speed) {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%d", static_cast<int>(fraction * 100.0f + 0.5f));
        std::cerr << "progress " << percent << "% " << received << " / " << total << " " << speed << "\n";
    };

    Engine::SceneManager::RegisterScene("Fetch", [](Engine::Scene&) {});
    Engine::SceneManager::LoadScene("Fetch");
    VornSysUpdater::InitializeOnLoad();  // no-op when the first-load hook made it already

    // Every argument is checked before the first request.
    std::vector<std::pair<std::string, std::string>> requests;
    for (const std::string& arg : urls) {
        std::string url = arg, crc;
        if (auto hash = arg.rfind('#'); hash != std::string::npos) {
            url = arg.substr(0, hash);
            crc = arg.substr(hash + 1);
            if (!IsCrcText(crc)) {
                std::cerr << "vornfetch: malformed CRC-32 \"" << crc << "\" in " << arg << " (1 to 8 hex digits expected)\n";
                return 2;
            }
        }
        requests.emplace_back(std::move(url), sizeOnly ? std::string() : std::move(crc));
    }
    std::vector<VornDownloadManager::Job> jobs;
    for (const auto& [url, crc] : requests) jobs.push_back(VornDownloadManager::DownloadAsync(url, out, nullptr, 0, crc));

    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
    auto next = std::chrono::steady_clock::now();
    auto ended = [](const VornDownloadManager::Job& j) {
        auto s = j->State.load();
        return s == DownloadState::Success || s == DownloadState::Failed;
    };
    std::vector<double> ticks;  // microseconds, while five jobs transfer
    for (;;) {
        const bool five = tickStats && VornDownloadManager::Processing().size() >= 5;
        const auto begin = std::chrono::steady_clock::now();
        Engine::Runtime::Tick();
        if (five) ticks.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        bool all = true;
        for (auto& j : jobs) all = all && ended(j);
        if (all && !VornDownloadManager::Working()) break;
        next += frame;
        auto now = std::chrono::steady_clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        else next = now;
    }

    if (tickStats) {
        std::sort(ticks.begin(), ticks.end());
        auto pct = [&](double p) { return ticks.empty() ? 0.0 : ticks[static_cast<size_t>(p * static_cast<double>(ticks.size() - 1))]; };
        std::cerr << "tick-stats samples=" << ticks.size() << " p50_us=" << pct(0.5) << " p99_us=" << pct(0.99)
                  << " max_us=" << (ticks.empty() ? 0.0 : ticks.back()) << "\n";
    }
    int failed = 0;
    for (auto& j : jobs) {
        const auto s = j->State.load();
        std::cerr << StateName(s) << " " << VornDownloader::GetFileNameByUrl(j->info().url);
        if (s != DownloadState::Success) {
            ++failed;
            std::cerr << ": " << j->Error();
        }
        std::cerr << "\n";
    }
    VornDownloadManager::ClearAllDownloads();
    jobs.clear();
    return failed == 0 ? 0 : 1;
}

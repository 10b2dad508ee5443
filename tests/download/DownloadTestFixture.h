#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "download/TestAccess.h"
#include "download/DownloadTypes.h"
#include "download/VornDownloadManager.h"
#include "download/VornSysUpdater.h"
#include "framework/Crc32Helper.h"
#include "support/EngineTest.h"
#include "support/FileContents.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/NetTestHelpers.h"
#include "support/TempDir.h"

namespace VornTest {

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string CrcOf(const std::string& bytes) {
    return VornSys::Tools::Crc32Helper::CalcHash(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// 8-digit lower-case CRC text, as the file form gives it.
inline std::string Crc8(const std::string& bytes) {
    std::string s = CrcOf(bytes);
    while (s.size() < 8) s.insert(s.begin(), '0');
    return s;
}

// A clean engine and downloader per test, with the updater on the frame loop, a manual frame
// clock (1/64 s per frame) and small parts.
class DownloadTest : public EngineTest {
protected:
    static constexpr std::int64_t kPart = 16384;

    void SetUp() override {
        using namespace VornSys::Download;
        EngineTest::SetUp();
        TestAccess::ResetDownloads();
        TestAccess::SetPartSize(kPart);
        TestAccess::SetReadWriteTimeOut(3000);
        TestAccess::SetTimeOutWait(3000);
        VornDownloadConfig::CheckType = CheckType::CRC32;
        VornDownloadConfig::ProgressType = ProgressType::FullProgress;
        VornDownloadConfig::LimitSpeed = false;
        VornDownloadConfig::CalcProgressTime = 1.0f;
        VornSysUpdater::InitializeOnLoad();
        save = dir / "out";
    }

    void TearDown() override {
        using namespace VornSys::Download;
        // Preparations still running report back before the next test begins.
        RunUntil([] { return VornDownloadManager::PrepareingCount() == 0; }, 20);
        TestAccess::ResetDownloads();
        EngineTest::TearDown();
        TestAccess::SetPartSize(0);
        TestAccess::SetReadWriteTimeOut(0);
        TestAccess::SetTimeOutWait(0);
        TestAccess::SetWriteFault(0, 0);
        VornDownloadManager::OnProgress = nullptr;
        VornDownloadManager::OnProgressFile = nullptr;
        VornSysUpdater::updated = nullptr;
    }

    // Frames (with a short real pause, the threads work in real time) until pred holds.
    bool RunUntil(const std::function<bool()>& pred, double seconds = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }

    static bool Ended(const VornSys::Download::VornDownloadManager::Job& job) {
        auto s = job->State.load();
        return s == VornSys::Download::DownloadState::Success || s == VornSys::Download::DownloadState::Failed;
    }

    // Runs until the job has ended and the manager is idle.
    bool Finish(const VornSys::Download::VornDownloadManager::Job& job, double seconds = 30) {
        return RunUntil([&] { return Ended(job) && !VornSys::Download::VornDownloadManager::Working(); }, seconds);
    }

    std::string Target(const std::string& name) const { return save + "/" + name; }
    bool NoLeftovers(const std::string& name) const {
        const std::string t = Target(name);
        return !std::filesystem::exists(t + ".tmp") && !std::filesystem::exists(t + ".cache") &&
               !std::filesystem::exists(t + ".cache.new");
    }

    TempDir dir;
    std::string save;
};

}  // namespace VornTest

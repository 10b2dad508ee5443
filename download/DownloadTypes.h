#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/Export.h"

namespace VornSys::Download {

// A request for one file. The job keeps the caller's record and writes the queried size into it.
struct DownloadInfo {
    std::string url;
    std::string savePath;
    std::int64_t size = 0;  // 0 or less: unknown, asked from the server
    std::string crc;        // expected CRC-32 as hex text; empty for none
};

enum class DownloadState : int { Wait = 0, Prepared = 1, Progressing = 2, CheckHash = 3, Success = 4, Failed = 5 };
enum class CheckType : int { CRC32 = 0, FileSize = 1, Null = 2 };
enum class ProgressType : int { FullProgress = 0, FileProgress = 1 };

// The downloader's tunable settings. Each is safe to change at any time from any thread, also
// while jobs run: the prepare, part and hash threads read them; a new value takes effect at its
// next use.
struct VORN_SYS_API VornDownloadConfig {
    static inline std::atomic<bool> LimitSpeed{false};
    static inline std::atomic<std::int64_t> LimitedSpeed{5242880};
    static constexpr int BlockSize = 4096;
    static constexpr int PageSize = 409600;
    static inline std::atomic<int> MaxMemorySize{204800};
    static inline std::atomic<float> CalcProgressTime{1.0f};
    static inline std::atomic<VornSys::Download::ProgressType> ProgressType{::VornSys::Download::ProgressType::FullProgress};
    static constexpr int ReadWriteTimeOut = 60000;
    static constexpr int TimeOutWait = 30000;
    static inline std::atomic<int> RetryCount{3};
    static inline std::atomic<int> MaxDownCount{5};
    static inline std::atomic<int> MaxDownThreadCount{5};
    static constexpr bool IsPartFile = true;
    static constexpr int PartSize = 52428800;
    static inline std::atomic<VornSys::Download::CheckType> CheckType{::VornSys::Download::CheckType::CRC32};
};

}  // namespace VornSys::Download

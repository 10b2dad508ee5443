#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "download/DownloadTypes.h"
#include "download/VornDownloader.h"
#include "download/VornDownloaders.h"
#include "engine/core/Export.h"
#include "engine/net/BlockingRequest.h"

namespace VornSys::Download {

// Static front of the resumable downloader: de-duplicates requests by url, queues the file jobs,
// limits how many prepare and transfer at once, counts bytes, reports progress. Driven once per
// frame by VornSysUpdater. Every HTTP request of the system is created here.
//
// Locks, always in this order: manager, job, record. No lock is held while a completion callback,
// a progress callback or file I/O runs, so callbacks may call back into the manager from any thread.
class VORN_SYS_API VornDownloadManager {
public:
    using Job = std::shared_ptr<VornDownloader>;
    using Completed = VornDownloader::Completed;

    // A fresh, unsent request for an http or https url. Secure urls install the process-wide
    // transport settings; plain urls are pinned to HTTP/1.0. Any other scheme throws
    // std::invalid_argument.
    static std::unique_ptr<Engine::Net::BlockingRequest> CreateWebRequest(const std::string& url);

    // Whether a secure request has installed the process-wide transport settings.
    static bool SecureTransportInstalled();

    // ---- requests (main thread) ----
    static Job DownloadAsync(const std::string& url, const std::string& savePath, Completed completed = nullptr,
                             std::int64_t size = 0, const std::string& crc = {});
    // A cached url returns its job (the callback is not attached). A job that would write a file
    // that another running job writes (one target, or one job's target as the other's temporary
    // or resume record) is refused: it is returned having failed at once.
    static Job DownloadAsync(std::shared_ptr<DownloadInfo> info, Completed completed = nullptr);
    static std::shared_ptr<VornDownloaders> DownloadAsync(const std::vector<std::shared_ptr<DownloadInfo>>& infos);

    // ---- control (main thread, or a completion callback on any thread) ----
    // Cancels the transferring jobs (their records are written) and queues them for preparation again.
    static void Pause();
    static void UnPause();
    // Cancels the processing jobs and forgets every queued, prepared, processing and cached job.
    static void ClearAllDownloads();
    static void Retry() {}
    static void Cancel() {}

    static bool Working();
    static bool IsPause();
    static std::int64_t TotalBandwidth();

    // ---- the tick and the job's reports ----
    // One tick. Job updates stop for the tick once the real time since start-up reaches
    // `frameDeadline`; without one they are not bounded.
    static void UpdateAll();
    static void UpdateAll(double frameDeadline);
    static void PreparedDownload(const Job& job);
    static void OnReceive(std::int64_t bytes);
    static bool IsNeedLimitDown();

    // ---- display texts (any thread), "." as the decimal point ----
    static std::string GetDisplaySize(std::int64_t bytes);
    static std::string GetDisplaySpeed(float bytesPerSecond);

    // Progress callbacks, main thread (set by the loaded logic).
    static inline std::function<void(float, const std::string&, const std::string&, const std::string&)> OnProgress;
    static inline std::function<void(float, float, int, int, const std::string&, const std::string&, const std::string&)>
        OnProgressFile;

    // ---- snapshots of the queues and counters ----
    static std::vector<Job> Prepareing();
    static std::vector<Job> Prepared();
    static std::vector<Job> Processing();
    static std::size_t CacheCount();
    static int PrepareingCount();
    static std::int64_t TotalDownloadedBytes();
    static std::int64_t TotalSize();


private:
    // Accepts a server certificate exactly when the platform's own validation found no policy
    // error. The HTTP layer verifies the chain and the host name before asking, so a certificate
    // that reaches this point has none.
    static bool CheckValidationResult(const std::vector<unsigned char>& certificate, bool policyErrors);
    static void InstallSecureTransport();
    static void UpdatePrepare();
    static void UpdateProcessing(double frameDeadline);
    static void UpdateEnded();
    static void UpdateProgress();
};

}  // namespace VornSys::Download

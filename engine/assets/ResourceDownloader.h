#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AsyncOperation.h"
#include "engine/assets/Manifest.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

namespace Detail {
struct DownloadShared;
}

// Downloads the bundles of a tag that are neither cached nor built in. Each file is fetched with
// up to `failedTryAgain` retries (default then fallback server, in turn), checked against the
// manifest (size, CRC-32, SHA-256) and only then written into the cache (temporary + rename).
// Callbacks run on the main thread: progress whenever the counts change, error once (the first
// file that failed after its retries; the download then stops), over once at the end.
class VORN_ENGINE_API ResourceDownloaderOperation final : public AsyncOperation {
public:
    using ProgressCallback = std::function<void(int32_t totalDownloadCount, int32_t currentDownloadCount,
                                                int64_t totalDownloadBytes, int64_t currentDownloadBytes)>;
    using ErrorCallback = std::function<void(const std::string& fileName, const std::string& error)>;
    using OverCallback = std::function<void(bool succeeded)>;

    struct Settings {
        std::string packageName;
        std::vector<ManifestBundle> files;
        std::string defaultServer;
        std::string fallbackServer;
        std::filesystem::path cacheFolder;
        int downloadingMaxNumber = 10;
        int failedTryAgain = 3;
        int timeoutSeconds = 60;
    };
    explicit ResourceDownloaderOperation(Settings settings);
    ~ResourceDownloaderOperation() override;

    int32_t TotalDownloadCount() const { return static_cast<int32_t>(settings_.files.size()); }
    int64_t TotalDownloadBytes() const { return totalBytes_; }
    int32_t CurrentDownloadCount() const { return currentCount_; }
    int64_t CurrentDownloadBytes() const { return currentBytes_; }

    // Added to those already present.
    void AddProgressCallback(ProgressCallback cb) { progress_.push_back(std::move(cb)); }
    void AddErrorCallback(ErrorCallback cb) { error_.push_back(std::move(cb)); }
    void AddOverCallback(OverCallback cb) { over_.push_back(std::move(cb)); }

    // Starts the transfers; a downloader with nothing to fetch succeeds at once.
    void BeginDownload();
    // Stops every transfer; the operation fails with "canceled".
    void CancelDownload();

protected:
    void Step() override;
    void Abort() override;

private:
    void StopWorkers();
    void End(bool ok, std::string error);

    Settings settings_;
    int64_t totalBytes_ = 0;
    int32_t currentCount_ = 0;
    int64_t currentBytes_ = 0;
    bool begun_ = false;
    bool reportedError_ = false;
    std::vector<ProgressCallback> progress_;
    std::vector<ErrorCallback> error_;
    std::vector<OverCallback> over_;
    std::shared_ptr<Detail::DownloadShared> shared_;
};

}  // namespace Engine::Assets

#include "engine/assets/ResourceDownloader.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/assets/Integrity.h"
#include "engine/assets/PackageInternal.h"
#include "engine/assets/PackageTree.h"
#include "engine/assets/SafeName.h"
#include "engine/core/Log.h"

namespace Engine::Assets {

namespace Detail {
struct DownloadShared {
    std::mutex mutex;
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<Fetcher>> fetchers;
    std::vector<uint64_t> inflight;
    size_t next = 0;
    bool cancel = false;
    int completed = 0;
    int64_t completedBytes = 0;
    std::optional<std::pair<std::string, std::string>> failure;
    size_t finishedThreads = 0;

    void CancelLocked() {
        cancel = true;
        for (auto& f : fetchers) f->Abort();
    }
};
}  // namespace Detail

namespace {

void Worker(std::shared_ptr<Detail::DownloadShared> sh, size_t slot, ResourceDownloaderOperation::Settings s) {
    Detail::Fetcher& fetcher = *sh->fetchers[slot];
    for (;;) {
        size_t index;
        {
            std::lock_guard lock(sh->mutex);
            if (sh->cancel || sh->next >= s.files.size()) break;
            index = sh->next++;
        }
        const ManifestBundle& b = s.files[index];
        std::string error;
        bool ok = false;
        int attempts = 1 + std::clamp(s.failedTryAgain, 0, 100);
        for (int a = 0; a < attempts && !ok; ++a) {
            if (fetcher.Aborted()) {
                error = "canceled";
                break;
            }
            const std::string& server = (a % 2 == 1 && !s.fallbackServer.empty()) ? s.fallbackServer : s.defaultServer;
            if (!Detail::IsHttpUrl(server)) {
                error = "not an http(s) server address: \"" + server + "\"";
                continue;
            }
            auto r = fetcher.Get(Detail::JoinUrl(server, b.name), b.size, s.timeoutSeconds, [&](uint64_t n) {
                std::lock_guard lock(sh->mutex);
                sh->inflight[slot] = n;
            });
            if (!r) {
                error = r.Error();
                continue;
            }
            if (auto check = CheckBundle(*r, b); !check) {
                error = "the file does not match the manifest: " + check.Error();
                continue;
            }
            try {
                WriteFileAtomic(s.cacheFolder / b.name, *r);
                ok = true;
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        // The file's bytes move from in flight to completed in one step, so no count in between is seen.
        std::lock_guard lock(sh->mutex);
        sh->inflight[slot] = 0;
        if (ok) {
            ++sh->completed;
            sh->completedBytes += static_cast<int64_t>(b.size);
        } else {
            if (!sh->failure && !sh->cancel) sh->failure.emplace(b.name, error);
            sh->CancelLocked();
            break;
        }
    }
    std::lock_guard lock(sh->mutex);
    ++sh->finishedThreads;
}

}  // namespace

ResourceDownloaderOperation::ResourceDownloaderOperation(Settings settings)
    : settings_(std::move(settings)), shared_(std::make_shared<Detail::DownloadShared>()) {
    // Names become cache paths: the manifest reader has checked them; refuse anything else here too.
    std::erase_if(settings_.files, [](const ManifestBundle& b) { return !IsSafeComponent(b.name); });
    for (const auto& f : settings_.files) totalBytes_ += static_cast<int64_t>(f.size);
}

ResourceDownloaderOperation::~ResourceDownloaderOperation() { StopWorkers(); }

void ResourceDownloaderOperation::StopWorkers() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->CancelLocked();
        threads = std::move(shared_->threads);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

void ResourceDownloaderOperation::BeginDownload() {
    if (begun_ || IsDone()) return;
    begun_ = true;
    if (settings_.files.empty()) return End(true, {});
    size_t n = std::min<size_t>(static_cast<size_t>(std::clamp(settings_.downloadingMaxNumber, 1, 64)),
                                settings_.files.size());
    {
        std::lock_guard lock(shared_->mutex);
        shared_->inflight.assign(n, 0);
        for (size_t i = 0; i < n; ++i) shared_->fetchers.push_back(std::make_unique<Detail::Fetcher>());
        for (size_t i = 0; i < n; ++i) shared_->threads.emplace_back(Worker, shared_, i, settings_);
    }
    AsyncOperation::Start(shared_from_this());
}

void ResourceDownloaderOperation::CancelDownload() {
    if (IsDone()) return;
    End(false, "canceled");
}

void ResourceDownloaderOperation::Abort() { StopWorkers(); }

void ResourceDownloaderOperation::Step() {
    int completed;
    int64_t bytes;
    std::optional<std::pair<std::string, std::string>> failure;
    size_t finished, threads;
    {
        std::lock_guard lock(shared_->mutex);
        completed = shared_->completed;
        bytes = shared_->completedBytes;
        for (uint64_t b : shared_->inflight) bytes += static_cast<int64_t>(b);
        failure = shared_->failure;
        finished = shared_->finishedThreads;
        threads = shared_->inflight.size();
    }
    // A retried transfer starts again from its first byte; the count shown never goes back.
    bytes = std::max(std::min(bytes, totalBytes_), currentBytes_);
    if (completed != currentCount_ || bytes != currentBytes_) {
        currentCount_ = completed;
        currentBytes_ = bytes;
        for (auto& cb : progress_)
            if (cb) cb(TotalDownloadCount(), currentCount_, totalBytes_, currentBytes_);
    }
    if (failure) {
        if (!reportedError_) {
            reportedError_ = true;
            for (auto& cb : error_)
                if (cb) cb(failure->first, failure->second);
        }
        return End(false, "Download " + failure->first + " failed: " + failure->second);
    }
    if (completed == TotalDownloadCount()) return End(true, {});
    if (finished == threads) End(false, "canceled");
}

void ResourceDownloaderOperation::End(bool ok, std::string error) {
    if (IsDone()) return;
    StopWorkers();
    for (auto& cb : over_)
        if (cb) cb(ok);
    Finish(ok, std::move(error));
}

}  // namespace Engine::Assets

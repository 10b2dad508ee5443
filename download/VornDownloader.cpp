#include "download/VornDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "download/CrashPoints.h"
#include "download/DownloadUtil.h"
#include "download/VornDownloadManager.h"
#include "download/VornSysUpdater.h"
#include "engine/core/Log.h"
#include "engine/core/Reachability.h"
#include "engine/core/Time.h"
#include "engine/net/BlockingRequest.h"
#include "framework/Crc32Helper.h"
#include "framework/LogManager.h"
#include "framework/StreamTools.h"

namespace VornSys::Download {

using Base::LogManager;
using Detail::DeleteFileLogged;

namespace {
// The job lock: one for all jobs, taken after the manager lock and before the record lock.
std::mutex& JobLock() {
    static std::mutex m;
    return m;
}

bool ValidFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

void JoinUnlessSelf(std::thread& t) {
    if (!t.joinable()) return;
    if (t.get_id() == std::this_thread::get_id())
        t.detach();  // the thread is ending on its own: it runs this as its last step
    else
        t.join();
}
}  // namespace

VornDownloader::VornDownloader(std::shared_ptr<DownloadInfo> info) : info_(std::move(info)) {
    if (!info_) info_ = std::make_shared<DownloadInfo>();
}

VornDownloader::~VornDownloader() {
    for (auto& r : RunningList) {
        r.part->Stop();
        JoinUnlessSelf(r.thread);
    }
    JoinUnlessSelf(prepareDownloadThread);
    JoinUnlessSelf(checkHashThread);
    for (auto* pool : {&activeStreamPool, &deactiveStreamPool})
        for (auto& s : *pool)
            if (s->fd >= 0) ::close(s->fd);
}

std::string VornDownloader::Error() const {
    std::lock_guard lock(errorLock_);
    return error_;
}

void VornDownloader::AddCompleted(Completed callback) {
    if (!callback) return;
    std::lock_guard lock(completedLock_);
    completed_.push_back(std::move(callback));
}

void VornDownloader::RunCompleted() {
    std::vector<Completed> targets;
    {
        std::lock_guard lock(completedLock_);
        targets = completed_;
    }
    for (auto& fn : targets) {
        try {
            fn(*this);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("Download completed callback failed: ") + e.what());
        } catch (...) {
            Engine::Log::Error("Download completed callback failed");
        }
    }
}

bool VornDownloader::HashMode() const {
    return VornDownloadConfig::CheckType.load() == CheckType::CRC32 && !info_->crc.empty();
}

std::string VornDownloader::GetFileNameByUrl(const std::string& url) {
    auto slash = url.rfind('/');
    if (slash == std::string::npos) return {};
    return url.substr(slash + 1);
}

std::string VornDownloader::GetLocalPathNameByUrl(const std::string& url) const {
    std::string name = GetFileNameByUrl(url);
    if (name.empty()) return {};
    return info_->savePath + "/" + name;
}

std::string VornDownloader::TargetPath() const {
    std::string path = GetLocalPathNameByUrl(info_->url);
    if (path.empty()) return {};
    return std::filesystem::path(path).lexically_normal().string();
}

int VornDownloader::PartsToStart(int running, int queued, int maxThreads) {
    if (queued <= 0) return 0;
    int end = std::min(queued, maxThreads);
    return end > running ? end - running : 0;
}

// ---- preparation ----

bool VornDownloader::Prepare() {
    if (State.load() != DownloadState::Wait) return false;
    std::lock_guard lock(threadLock_);
    if (prepareDownloadThread.joinable()) prepareDownloadThread.join();  // the previous run has reported back
    prepareDone_.store(false);
    try {
        prepareDownloadThread = std::thread([self = shared_from_this()] { self->PrepareDownload(); });
    } catch (const std::exception& e) {
        prepareDone_.store(true);
        Fail(std::string("Prepare Error: ") + e.what());
        return false;
    }
    return true;
}

std::int64_t VornDownloader::GetWebFileSize(const std::string& url) {
    try {
        auto request = VornDownloadManager::CreateWebRequest(url);
        request->SetResponseTimeoutMs(15000);
        request->SetReadWriteTimeoutMs(30000);
        request->SetMethod("GET");
        bool ok = request->Send();
        std::int64_t length = ok ? request->ContentLength() : 0;
        std::string error = ok ? std::string() : request->ErrorText();
        request->Close();
        request->Abort();
        if (!ok) {
            Engine::Log::Error("Request File Length Error: " + Detail::Scrub(error, url));
            return 0;
        }
        return length;
    } catch (const std::exception& e) {
        Engine::Log::Error("Request File Length Error: " + Detail::Scrub(e.what(), url));
        return 0;
    }
}

void VornDownloader::Fail(const std::string& message) {
    {
        std::lock_guard lock(errorLock_);
        error_ = message;
    }
    State.store(DownloadState::Failed);
    Engine::Log::Error(Detail::Scrub(message, info_->url) + "  " + Detail::SafeUrl(info_->url));
    RunCompleted();
}

void VornDownloader::PrepareDownload() {
    try {
        PrepareBody();
    } catch (const std::exception& e) {
        Fail(std::string("Prepare Error: ") + e.what());
    } catch (...) {
        Fail("Prepare Error: unknown error");
    }
    try {
        VornDownloadManager::PreparedDownload(shared_from_this());
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Prepare Error: ") + e.what());
    }
    prepareDone_.store(true);
}

bool VornDownloader::MoveToTarget() {
    // One rename replaces an older target: there is no moment without a whole file.
    if (::rename(tmpFilePath.c_str(), filePath.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "rename " + tmpFilePath);
    Detail::SyncParentDir(filePath);
    CrashPoint("after-final-rename");
    DeleteFileLogged(cacheInfoPath);
    return true;
}

void VornDownloader::PrepareBody() {
    DownloadInfo& req = *info_;
    const int retries = VornDownloadConfig::RetryCount;
    while (req.size <= 0 && retryCount < retries) {
        req.size = GetWebFileSize(req.url);
        ++retryCount;
    }
    if (req.size <= 0) {
        {
            std::lock_guard lock(errorLock_);
            error_ = "the file size is unknown";
        }
        State.store(DownloadState::Failed);
        RunCompleted();
        return;
    }

    const std::string name = GetFileNameByUrl(req.url);
    if (!ValidFileName(name)) {
        Fail("Download Error: the url names no usable file");
        return;
    }
    filePath = GetLocalPathNameByUrl(req.url);
    tmpFilePath = filePath + ".tmp";
    cacheInfoPath = filePath + ".cache";
    DeleteFileLogged(cacheInfoPath + ".new");  // a record write that never completed

    const bool hashMode = HashMode();
    const std::int64_t partSize = VornDownloadConfig::EffectivePartSize();

    // The target is already there.
    if (Detail::Exists(filePath)) {
        bool passes = hashMode ? Detail::EqualsIgnoreCase(Tools::Crc32Helper::CalcHash(filePath), req.crc)
                               : Detail::FileLength(filePath) == req.size;
        if (passes) {
            DeleteFileLogged(tmpFilePath);
            DeleteFileLogged(cacheInfoPath);
            State.store(DownloadState::Success);
            if (hashMode) {
                RunCompleted();
                LogManager::Log("文件已存在，Hash验证通过： ", filePath);
            } else {
                LogManager::Log("文件已存在，Size验证通过： ", filePath);
                RunCompleted();
            }
            return;
        }
    }

    std::optional<FileCachedInfo> record;
    if (Detail::Exists(cacheInfoPath)) {
        record = Tools::StreamTools::DeserializeObjectFromFilePath<FileCachedInfo>(cacheInfoPath);
        const std::int64_t tmpLength = Detail::FileLength(tmpFilePath);
        if (!record) {
            DeleteFileLogged(tmpFilePath);
            DeleteFileLogged(cacheInfoPath);
            LogManager::Log("CachedInfo 解析失败，删除： ", cacheInfoPath);
        } else if (hashMode && !(record->Hash && Detail::EqualsIgnoreCase(*record->Hash, req.crc))) {
            DeleteFileLogged(tmpFilePath);
            DeleteFileLogged(cacheInfoPath);
            record.reset();
            LogManager::Log("CachedInfo Hash验证失败，删除： ", cacheInfoPath);
        } else if (tmpLength < 0) {
            DeleteFileLogged(cacheInfoPath);
            record.reset();
            LogManager::Log("tmpFilePath文件不存在，删除： ", cacheInfoPath);
        } else if ((!hashMode && record->Url != req.url) || !record->IsConsistent(req.size, partSize) ||
                   tmpLength != req.size) {
            // Another file, another size, or a record that does not describe its temporary.
            DeleteFileLogged(tmpFilePath);
            DeleteFileLogged(cacheInfoPath);
            record.reset();
        } else if (record->Finished) {
            bool passes = hashMode ? Detail::EqualsIgnoreCase(Tools::Crc32Helper::CalcHash(tmpFilePath), req.crc)
                                   : record->Downloaded == req.size;
            if (passes) {
                MoveToTarget();
                State.store(DownloadState::Success);
                RunCompleted();
                LogManager::Log("文件已下载完成，Hash验证通过，进行改名： ", filePath);
                return;
            }
            DeleteFileLogged(tmpFilePath);
            DeleteFileLogged(cacheInfoPath);
            record.reset();
            LogManager::Log("文件已下载完成，Hash验证未通过，删除： ", tmpFilePath);
        }
        if (record) LogManager::Log("断点续传： ", tmpFilePath);
    } else {
        DeleteFileLogged(tmpFilePath);
    }

    if (!record) {
        record = FileCachedInfo::Create(req.url, req.crc, req.size, partSize);
        Detail::WriteRecordFile(cacheInfoPath, record->ToText());
        Detail::CreateSizedFile(tmpFilePath, req.size);
    }
    DownloadedSize.store(record->Downloaded);
    {
        std::lock_guard lock(JobLock());
        fileCachedInfo = std::move(record);
    }
    TotalSize.store(req.size);
    State.store(DownloadState::Prepared);
}

// ---- wait test and release ----

bool VornDownloader::KeepWaiting() {
    DownloadState s = State.load();
    if (s == DownloadState::Success || s == DownloadState::Failed) {
        Cancel();
        return false;
    }
    return true;
}

void VornDownloader::Cancel() {
    std::lock_guard op(opLock_);
    CancelLocked();
}

bool VornDownloader::CancelForPause() {
    std::lock_guard op(opLock_);
    // Checked under the lock that Update holds: a job that has moved on to its check keeps going.
    if (State.load() != DownloadState::Progressing) return false;
    CancelLocked();
    {
        std::lock_guard lock(JobLock());
        Prepared.clear();
        Processing.clear();
        fileCachedInfo.reset();
    }
    State.store(DownloadState::Wait);
    return true;
}

void VornDownloader::CancelLocked() {
    std::vector<Running> running;
    {
        std::lock_guard lock(JobLock());
        running = std::move(RunningList);
        RunningList.clear();
    }
    for (auto& r : running) r.part->Stop();
    for (auto& r : running) JoinUnlessSelf(r.thread);
    if (!running.empty()) {
        // Parts whose bytes all arrived before the stop are kept; then the record in its current form.
        std::vector<std::shared_ptr<VornDownload>> finished;
        {
            std::lock_guard lock(JobLock());
            for (auto it = Processing.begin(); it != Processing.end();) {
                if ((*it)->isDownloadFinished.load() && (*it)->error().empty()) {
                    finished.push_back(*it);
                    it = Processing.erase(it);
                } else {
                    ++it;
                }
            }
        }
        RecordFinished(std::move(finished));
    }
    ReleaseStream();
    ClearThread();
}

void VornDownloader::ClearThread() {
    // Prepare and hash threads are never cut short: a finished one is joined, a running one ends
    // on its own and is joined by the next release or the destructor.
    std::lock_guard lock(threadLock_);
    if (prepareDone_.load() && prepareDownloadThread.joinable()) JoinUnlessSelf(prepareDownloadThread);
    if (hashDone_.load() && checkHashThread.joinable()) JoinUnlessSelf(checkHashThread);
}

// ---- stream pool (under opLock_) ----

PartStream* VornDownloader::GetStream(const std::string& path, std::int64_t offset) {
    std::unique_ptr<PartStream> stream;
    if (!deactiveStreamPool.empty()) {
        stream = std::move(deactiveStreamPool.back());
        deactiveStreamPool.pop_back();
    } else {
        stream = std::make_unique<PartStream>();
        stream->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (stream->fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
    }
    stream->position = offset;
    activeStreamPool.push_back(std::move(stream));
    return activeStreamPool.back().get();
}

void VornDownloader::BackStream(PartStream* stream) {
    auto it = std::find_if(activeStreamPool.begin(), activeStreamPool.end(),
                           [&](const auto& s) { return s.get() == stream; });
    if (it == activeStreamPool.end()) return;
    deactiveStreamPool.push_back(std::move(*it));
    activeStreamPool.erase(it);
}

void VornDownloader::ReleaseStream() {
    for (auto* pool : {&activeStreamPool, &deactiveStreamPool}) {
        for (auto& s : *pool)
            if (s->fd >= 0) ::close(s->fd);
        pool->clear();
    }
}

// ---- transfer ----

void VornDownloader::Start() {
    if (State.load() != DownloadState::Prepared) return;
    std::lock_guard lock(JobLock());
    if (!fileCachedInfo) return;
    const std::int64_t size = TotalSize.load();
    for (const auto& p : fileCachedInfo->CachedPartInfo) {
        if (p.Finished) continue;
        auto part = std::make_shared<VornDownload>(info_->url, p.Downloaded, p.Start, p.Length, p.PartNo, size);
        part->OnReceive = OnReceive;
        Prepared.push_back(std::move(part));
    }
    State.store(DownloadState::Progressing);
}

void VornDownloader::RecordFinished(std::vector<std::shared_ptr<VornDownload>> finished) {
    if (finished.empty()) return;
    // The bytes reach the disk before a record says they are there.
    Detail::SyncFile(tmpFilePath);
    std::string text;
    {
        std::lock_guard lock(JobLock());
        if (!fileCachedInfo) return;
        for (auto& part : finished) {
            int index = part->partNum < 0 ? 0 : part->partNum;
            fileCachedInfo->MarkFinished(index);
            fileCachedInfo->UpdateProgress(index, part->downloadedLength.load());
            CrashPoint("after-part-finished");
        }
        text = fileCachedInfo->ToText();
    }
    try {
        Detail::WriteRecordFile(cacheInfoPath, text);
    } catch (const std::exception& e) {
        // The download goes on; only a resume after a crash loses the parts since the last record.
        Engine::Log::Error(std::string("Download record write failed: ") + e.what() + "  " + cacheInfoPath);
    }
}

void VornDownloader::Update() {
    if (State.load() != DownloadState::Progressing) return;
    if (VornSysUpdater* updater = VornSysUpdater::Instance()) {
        if (Engine::Time::RealtimeSinceStartup() - updater->time() >= updater->maxUpdateTimeSlice) return;
    }
    bool failed = false;
    try {
        std::unique_lock op(opLock_);
        if (State.load() != DownloadState::Progressing) return;
        std::vector<std::string> errors;
        std::vector<Running> reaped;
        std::vector<std::shared_ptr<VornDownload>> retried;
        {
            std::lock_guard lock(JobLock());
            for (auto it = RunningList.begin(); it != RunningList.end();) {
                auto& part = it->part;
                std::string error = part->error();
                bool finished = part->isDownloadFinished.load();
                if (part->Running() && error.empty() && !finished) {
                    ++it;
                    continue;
                }
                if (!error.empty() || !finished) {
                    errors.push_back(Detail::SafeUrl(part->url) + "  " + Detail::Scrub(error, part->url));
                    Processing.erase(std::remove(Processing.begin(), Processing.end(), part), Processing.end());
                    if (part->retryCount < VornDownloadConfig::RetryCount) {
                        part->retryCount++;
                        retried.push_back(part);
                        Prepared.push_back(part);
                    } else {
                        State.store(DownloadState::Failed);
                    }
                }
                reaped.push_back(std::move(*it));
                it = RunningList.erase(it);
            }
        }
        for (auto& r : reaped) {
            r.part->Stop();
            JoinUnlessSelf(r.thread);
            BackStream(r.part->writer);
        }
        // Each attempt is judged by itself.
        for (auto& part : retried) part->ResetForRetry();
        for (auto& e : errors) Engine::Log::Error(e);
        if (State.load() == DownloadState::Failed) {
            failed = true;
        } else if (Engine::Reachability::Get() != Engine::NetworkReachability::NotReachable) {
            std::vector<std::shared_ptr<VornDownload>> finished;
            {
                std::lock_guard lock(JobLock());
                for (std::size_t i = Processing.size(); i-- > 0;) {
                    if (Processing[i]->isDownloadFinished.load()) {
                        finished.push_back(Processing[i]);
                        Processing.erase(Processing.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                }
            }
            for (auto& part : finished) BackStream(part->writer);
            RecordFinished(finished);

            std::vector<std::shared_ptr<VornDownload>> starting;
            {
                std::lock_guard lock(JobLock());
                int n = PartsToStart(static_cast<int>(Processing.size()), static_cast<int>(Prepared.size()),
                                     VornDownloadConfig::MaxDownThreadCount);
                for (int i = 0; i < n; ++i) {
                    starting.push_back(Prepared.front());
                    Prepared.pop_front();
                    Processing.push_back(starting.back());
                }
            }
            for (auto& part : starting) {
                PartStream* stream = GetStream(tmpFilePath, part->offset + part->downloadedLength.load());
                part->writer = stream;
                part->MarkStarted();
                std::thread t;
                try {
                    t = std::thread([part, stream] { part->Run(stream); });
                } catch (...) {
                    std::lock_guard lock(JobLock());
                    Processing.erase(std::remove(Processing.begin(), Processing.end(), part), Processing.end());
                    throw;
                }
                std::lock_guard lock(JobLock());
                RunningList.push_back(Running{std::move(t), part});
                LogManager::Log("Prepared: i: ", Processing.size(), "   ", part->url, "  Part: ", part->partNum);
            }

            bool done;
            {
                std::lock_guard lock(JobLock());
                done = Processing.empty() && Prepared.empty() && RunningList.empty();
            }
            if (done) {
                ReleaseStream();
                State.store(DownloadState::CheckHash);
                StartHashThread();
            }
        }
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(errorLock_);
            error_ = e.what();
        }
        State.store(DownloadState::Failed);
        Engine::Log::Error(std::string("Download Error: ") + e.what() + "  " + Detail::SafeUrl(info_->url));
        failed = true;
    }
    if (failed) RunCompleted();
}

// ---- final check ----

void VornDownloader::StartHashThread() {
    std::lock_guard lock(threadLock_);
    if (checkHashThread.joinable()) checkHashThread.join();
    hashDone_.store(false);
    try {
        checkHashThread = std::thread([self = shared_from_this()] { self->CheckHash(); });
    } catch (...) {
        hashDone_.store(true);
        throw;
    }
}

void VornDownloader::CheckHash() {
    const DownloadInfo& req = *info_;
    std::string error;
    try {
        std::int64_t length = Detail::FileLength(tmpFilePath);
        if (length < 0) throw std::runtime_error("temporary file missing: " + tmpFilePath);
        if (length != req.size)
            error = "下载文件长度异常: 下载大小: " + std::to_string(length) + "  记录大小: " + std::to_string(req.size);
        if (HashMode()) {
            std::string crc = Tools::Crc32Helper::CalcHash(tmpFilePath);
            if (!Detail::EqualsIgnoreCase(crc, req.crc))
                error += "\n下载文件哈希异常:  下载hash: " + crc + "  记录hash: " + req.crc;
        }
        if (error.empty()) {
            MoveToTarget();
            State.store(DownloadState::Success);
            RunCompleted();
            LogManager::Log("Complete Download：", req.url, "  Saved at ", filePath);
        } else {
            {
                std::lock_guard lock(errorLock_);
                error_ = error;
            }
            DeleteFileLogged(tmpFilePath);
            State.store(DownloadState::Failed);
            RunCompleted();
            LogManager::LogError("Check Error：", error, "  ", tmpFilePath, "   ", Detail::SafeUrl(req.url));
        }
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(errorLock_);
            error_ = e.what();
        }
        State.store(DownloadState::Failed);
        RunCompleted();
        LogManager::LogError("Check Error：", e.what(), "  ", tmpFilePath, "   ", Detail::SafeUrl(req.url));
    }
    hashDone_.store(true);
}

}  // namespace VornSys::Download

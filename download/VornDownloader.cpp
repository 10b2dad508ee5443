// One file download: preparation, the per-frame part scheduler, the final check.
//
// Threads and locks of a job:
// - The main thread runs Start and Update; Cancel runs on whichever thread asks the wait test of
//   an ended job or pauses or clears the downloads. opLock_ serialises Update and Cancel of one
//   job and guards the idle stream pool and the parts waiting to go on record.
// - The job lock (one for all jobs) guards the part queue, the running list and the record in
//   memory; the record lock (inside FileCachedInfo) is taken only inside it. Order: manager lock,
//   job lock, record lock; none of them is held across a join, a user callback or file I/O.
// - Each running attempt (RunningList) owns its thread and its write stream. The part thread
//   touches only its own part and stream; the scheduler looks at a part's results only once its
//   thread has ended, joins it, and only then gives the stream back to the pool.
// - The file writer thread of a job of several parts writes the parts' filled blocks; a part
//   thread waits for its last block before it ends, so a joined part has nothing left in writing.
// - Finished parts are marked in the record on the main thread; the record writer thread syncs
//   the temporary file and writes the record, so the frame never waits on the disk.
// - The prepare and hash threads own the job until they report back; they are joined, never cut
//   short.
#include "download/VornDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "download/CrashPoints.h"
#include "download/DownloadUtil.h"
#include "download/FileWriter.h"
#include "download/RecordWriter.h"
#include "download/ResumePlan.h"
#include "download/Tuning.h"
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
// A declared size that the target's disk or the resume record cannot hold.
struct SizeRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

Detail::Mutex VornDownloader::jobLock_;

VornDownloader::VornDownloader(std::shared_ptr<DownloadInfo> info, JobHost& host)
    : info_(std::move(info)), host_(host) {
    if (!info_) info_ = std::make_shared<DownloadInfo>();
}

VornDownloader::~VornDownloader() {
    for (auto& r : RunningList) {
        r.part->Stop();
        JoinUnlessSelf(r.thread);
    }
    RunningList.clear();
    recordWriter_.reset();
    JoinUnlessSelf(prepareDownloadThread);
    JoinUnlessSelf(checkHashThread);
}

std::string VornDownloader::Error() const {
    Detail::LockGuard lock(errorLock_);
    return error_;
}

void VornDownloader::AddCompleted(Completed callback) {
    if (!callback) return;
    Detail::LockGuard lock(completedLock_);
    completed_.push_back(std::move(callback));
}

void VornDownloader::RunCompleted() {
    std::vector<Completed> targets;
    {
        Detail::LockGuard lock(completedLock_);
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
    std::string failure;
    {
        Detail::LockGuard lock(threadLock_);
        if (prepareDownloadThread.joinable()) prepareDownloadThread.join();  // the previous run has reported back
        prepareDone_.store(false);
        try {
            prepareDownloadThread = std::thread([self = shared_from_this()] { self->PrepareDownload(); });
        } catch (const std::exception& e) {
            prepareDone_.store(true);
            failure = std::string("Prepare Error: ") + e.what();
        }
    }
    if (failure.empty()) return true;
    Fail(failure);  // after the lock: the completion callback may cancel the job, which takes it
    return false;
}

std::int64_t VornDownloader::GetWebFileSize(PartHost& host, const std::string& url, std::string* cause,
                                            bool* answered) {
    if (answered) *answered = false;
    auto fail = [&](const std::string& text) {
        const std::string safe = Detail::Scrub(text, url);
        Engine::Log::Error("Request File Length Error: " + safe);
        if (cause) *cause = safe;
        return std::int64_t{0};
    };
    try {
        auto request = host.CreateWebRequest(url);
        request->SetResponseTimeoutMs(15000);
        request->SetReadWriteTimeoutMs(30000);
        request->SetMethod("GET");
        bool ok = request->Send();
        std::int64_t length = ok ? request->ContentLength() : 0;
        std::string error = ok ? std::string() : request->ErrorText();
        request->Close();
        request->Abort();
        if (!ok) return fail(error);
        if (answered) *answered = true;
        if (cause) *cause = length < 0 ? "the server sent no Content-Length" : "the server declared " + std::to_string(length) + " bytes";
        return length;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

void VornDownloader::SetError(const std::string& message) {
    Detail::LockGuard lock(errorLock_);
    error_ = message;
}

void VornDownloader::Fail(const std::string& message) {
    SetError(message);
    State.store(DownloadState::Failed);
    Engine::Log::Error(Detail::Scrub(message, info_->url) + "  " + Detail::SafeUrl(info_->url));
    RunCompleted();
}

void VornDownloader::PrepareDownload() {
    try {
        PrepareBody();
    } catch (const SizeRefused& e) {
        Fail(std::string("Download Error: ") + e.what());
    } catch (const std::exception& e) {
        Fail(std::string("Prepare Error: ") + e.what());
    } catch (...) {
        Fail("Prepare Error: unknown error");
    }
    try {
        host_.PreparedDownload(shared_from_this());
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

void VornDownloader::CheckSpaceFor(std::int64_t size, std::int64_t partSize) const {
    // Refused before the temporary is made: a sparse file of an absurd size would be made at
    // once and fail only when the disk fills.
    if (!FileCachedInfo::CanSplit(size, partSize))
        throw SizeRefused("the file size " + std::to_string(size) + " needs more than " +
                          std::to_string(FileCachedInfo::MaxParts) + " parts of " + std::to_string(partSize) + " bytes");
    const std::int64_t free = Detail::FreeSpace(filePath);
    if (free >= 0 && size > free)
        throw SizeRefused("the file size " + std::to_string(size) + " exceeds the " + std::to_string(free) +
                          " bytes free for " + filePath);
}

void VornDownloader::Learn(Detail::ResumeFacts& facts, Detail::ResumeNeed need) const {
    switch (need) {
    case Detail::ResumeNeed::TargetLength:
        facts.targetLength = Detail::FileLength(filePath);
        break;
    case Detail::ResumeNeed::TargetCrc:
        facts.targetCrc = Tools::Crc32Helper::CalcHash(filePath);
        break;
    case Detail::ResumeNeed::Record:
        facts.recordExists = Detail::Exists(cacheInfoPath);
        if (*facts.recordExists) {
            facts.record = Tools::StreamTools::DeserializeObjectFromFilePath<FileCachedInfo>(cacheInfoPath);
            facts.tmpLength = Detail::FileLength(tmpFilePath);
        }
        break;
    case Detail::ResumeNeed::TmpCrc:
        facts.tmpCrc = Tools::Crc32Helper::CalcHash(tmpFilePath);
        break;
    case Detail::ResumeNeed::Nothing:
        break;
    }
}

bool VornDownloader::CarryOut(const Detail::ResumePlan& plan) {
    using Step = Detail::ResumeStep;
    for (const Step& step : plan.steps) {
        switch (step.kind) {
        case Step::Kind::DeleteTmp:
            DeleteFileLogged(tmpFilePath);
            break;
        case Step::Kind::DeleteRecord:
            DeleteFileLogged(cacheInfoPath);
            break;
        case Step::Kind::MoveToTarget:
            MoveToTarget();
            break;
        case Step::Kind::Succeed:
            State.store(DownloadState::Success);
            break;
        case Step::Kind::RunCompleted:
            RunCompleted();
            break;
        case Step::Kind::Trace:
            LogManager::Log(step.text, step.path == Step::Path::Target ? filePath
                                       : step.path == Step::Path::Tmp  ? tmpFilePath
                                                                       : cacheInfoPath);
            break;
        }
    }
    return plan.end != Detail::ResumePlan::End::Ended;
}

void VornDownloader::PrepareBody() {
    DownloadInfo& req = *info_;
    const int retries = VornDownloadConfig::RetryCount;
    std::string sizeCause = "no size query was made";
    bool answered = true;
    while (req.size <= 0 && retryCount < retries) {
        req.size = GetWebFileSize(host_, req.url, &sizeCause, &answered);
        ++retryCount;
    }
    if (req.size <= 0) {
        // The size queries have logged their errors; the job's error names the last one, as a
        // reason about the size only when the server answered without a usable length.
        SetError(answered ? "the file size is unknown: " + sizeCause : sizeCause);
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
    tmpFilePath = filePath + std::string(Detail::kTempSuffix);
    cacheInfoPath = filePath + std::string(Detail::kRecordSuffix);
    DeleteFileLogged(cacheInfoPath + std::string(Detail::kRecordSiblingSuffix));  // a record write that never completed
    {
        Detail::LockGuard lock(jobLock_);
        partCrcs_.clear();  // CRCs of an earlier transfer say nothing about what is found now
    }

    Detail::ResumeFacts facts;
    facts.hashMode = HashMode();
    facts.url = req.url;
    facts.crc = req.crc;
    facts.size = req.size;
    facts.partSize = Detail::PartSize();
    facts.targetExists = Detail::Exists(filePath);
    Detail::ResumePlan plan;
    while ((plan = Detail::PlanResume(facts)).need != Detail::ResumeNeed::Nothing) Learn(facts, plan.need);
    if (!CarryOut(plan)) return;

    std::optional<FileCachedInfo> record;
    if (plan.end == Detail::ResumePlan::End::Resume) {
        record = std::move(facts.record);
    } else {
        CheckSpaceFor(req.size, facts.partSize);
        record = FileCachedInfo::Create(req.url, req.crc, req.size, facts.partSize);
        Detail::WriteRecordFile(cacheInfoPath, record->ToText());
        Detail::CreateSizedFile(tmpFilePath, req.size);
    }
    DownloadedSize.store(record->Downloaded);
    {
        Detail::LockGuard lock(jobLock_);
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
    Detail::LockGuard op(opLock_);
    CancelLocked();
}

bool VornDownloader::CancelForPause() {
    Detail::LockGuard op(opLock_);
    // Checked under the lock that Update holds: a job that has moved on to its check keeps going.
    if (State.load() != DownloadState::Progressing) return false;
    CancelLocked();
    {
        Detail::LockGuard lock(jobLock_);
        Prepared.clear();
        fileCachedInfo.reset();
        partCrcs_.clear();
    }
    unrecorded_.clear();
    State.store(DownloadState::Wait);
    return true;
}

void VornDownloader::CancelLocked() {
    std::vector<Running> running;
    {
        Detail::LockGuard lock(jobLock_);
        running = std::move(RunningList);
        RunningList.clear();
    }
    for (auto& r : running) r.part->Stop();
    for (auto& r : running) JoinUnlessSelf(r.thread);
    if (!running.empty() || !unrecorded_.empty()) {
        // Parts whose bytes all arrived before the stop are kept; then the record in its current form.
        std::vector<std::shared_ptr<VornDownload>> finished = std::move(unrecorded_);
        unrecorded_.clear();
        // Bytes counted are written, so a part whose every byte is counted is whole, also when
        // the stop came before its thread could call it finished.
        for (auto& r : running)
            if (r.part->downloadedLength.load() >= r.part->len && !r.part->FailedForGood()) finished.push_back(r.part);
        RecordFinished(finished);
    }
    running.clear();  // closes the streams of the stopped attempts
    if (recordWriter_) recordWriter_->Stop();
    ReleaseStream();
    ClearThread();
}

void VornDownloader::ClearThread() {
    // Prepare and hash threads are never cut short: a finished one is joined, a running one ends
    // on its own and is joined by the next release or the destructor.
    Detail::LockGuard lock(threadLock_);
    if (prepareDone_.load() && prepareDownloadThread.joinable()) JoinUnlessSelf(prepareDownloadThread);
    if (hashDone_.load() && checkHashThread.joinable()) JoinUnlessSelf(checkHashThread);
}

// ---- stream pool (under opLock_) ----

std::unique_ptr<PartStream> VornDownloader::GetStream(const std::string& path, std::int64_t offset) {
    std::unique_ptr<PartStream> stream;
    if (!deactiveStreamPool.empty()) {
        stream = std::move(deactiveStreamPool.back());
        deactiveStreamPool.pop_back();
    } else {
        stream = std::make_unique<PartStream>();
        stream->fd = Engine::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!stream->fd) throw std::system_error(errno, std::generic_category(), "open " + path);
    }
    stream->position = offset;
    return stream;
}

void VornDownloader::BackStream(std::unique_ptr<PartStream> stream) {
    if (stream) deactiveStreamPool.push_back(std::move(stream));
}

void VornDownloader::ReleaseStream() {
    deactiveStreamPool.clear();
    fileWriter_.reset();
}

// ---- transfer ----

void VornDownloader::Start() {
    if (State.load() != DownloadState::Prepared) return;
    Detail::LockGuard lock(jobLock_);
    if (!fileCachedInfo) return;
    const std::int64_t size = TotalSize.load();
    const bool hashMode = HashMode();
    partCrcs_.clear();
    for (const auto& p : fileCachedInfo->CachedPartInfo) {
        if (p.Finished) continue;
        auto part = std::make_shared<VornDownload>(info_->url, p.Downloaded, p.Start, p.Length, p.PartNo, size, host_);
        part->OnReceive = OnReceive;
        if (hashMode) part->EnableCrc();  // the final check joins the parts' CRCs
        Prepared.push_back(std::move(part));
    }
    State.store(DownloadState::Progressing);
}

void VornDownloader::RecordFinished(const std::vector<std::shared_ptr<VornDownload>>& finished) {
    if (finished.empty()) return;
    std::string text;
    {
        Detail::LockGuard lock(jobLock_);
        if (!fileCachedInfo) return;
        for (auto& part : finished) {
            int index = part->partNum < 0 ? 0 : part->partNum;
            fileCachedInfo->MarkFinished(index);
            fileCachedInfo->UpdateProgress(index, part->downloadedLength.load());
            if (part->CrcKept()) partCrcs_[index] = PartCrc{part->CrcStart(), part->downloadedLength.load(), part->Crc()};
            CrashPoint("after-part-finished");
        }
        text = fileCachedInfo->ToText();
    }
    if (!recordWriter_) recordWriter_ = std::make_unique<Detail::RecordWriter>();
    recordWriter_->Post(tmpFilePath, cacheInfoPath, std::move(text));
}

VornDownloader::Reaped VornDownloader::ReapEndedParts() {
    Reaped result;
    std::vector<Running> ended;
    {
        Detail::LockGuard lock(jobLock_);
        for (auto it = RunningList.begin(); it != RunningList.end();) {
            if (it->part->Running()) {
                ++it;
                continue;
            }
            ended.push_back(std::move(*it));
            it = RunningList.erase(it);
        }
    }
    std::vector<std::shared_ptr<VornDownload>> retried;
    std::uint64_t failedFirst = 0;
    for (auto& r : ended) {
        JoinUnlessSelf(r.thread);
        BackStream(std::move(r.stream));
        auto& part = r.part;
        const std::string error = part->error();
        if (error.empty() && part->isDownloadFinished.load()) {
            result.finished.push_back(part);
            continue;
        }
        // An attempt that ended without its body's end failed, with or without a message.
        const std::string cause = Detail::Scrub(error.empty() ? std::string("the transfer ended early") : error, part->url);
        result.errors.push_back(Detail::SafeUrl(part->url) + "  " + cause);
        if (part->firstFailure.empty()) {
            part->firstFailure = cause;
            part->firstFailureNumber = ++failureCount_;
        }
        if (!part->FailedForGood() && part->retryCount < VornDownloadConfig::RetryCount) {
            part->retryCount++;
            part->ResetForRetry();  // each attempt is judged by itself
            retried.push_back(part);
        } else {
            // What went wrong first in the part names the job's failure, not what its last
            // attempt ran into afterwards, nor what other parts met in the same pass.
            if (!result.jobFailed || part->firstFailureNumber < failedFirst) {
                failedFirst = part->firstFailureNumber;
                result.reason = part->firstFailure;
            }
            result.jobFailed = true;
        }
    }
    if (!retried.empty()) {
        // A retry goes first, so a part that keeps failing fails the job before the rest is tried.
        Detail::LockGuard lock(jobLock_);
        Prepared.insert(Prepared.begin(), retried.begin(), retried.end());
    }
    return result;
}

void VornDownloader::StartParts() {
    std::vector<std::shared_ptr<VornDownload>> starting;
    {
        Detail::LockGuard lock(jobLock_);
        int n = PartsToStart(static_cast<int>(RunningList.size()), static_cast<int>(Prepared.size()),
                             VornDownloadConfig::MaxDownThreadCount);
        for (int i = 0; i < n; ++i) {
            starting.push_back(std::move(Prepared.front()));
            Prepared.pop_front();
        }
    }
    for (std::size_t i = 0; i < starting.size(); ++i) {
        auto& part = starting[i];
        Running attempt{std::thread(), part, nullptr};
        try {
            attempt.stream = GetStream(tmpFilePath, part->offset + part->downloadedLength.load());
            // A file of one part has no other writer to queue behind: its part writes itself.
            if (!fileWriter_ && TotalSize.load() > Detail::PartSize()) fileWriter_ = std::make_shared<Detail::FileWriter>();
            part->MarkStarted();
            PartStream* stream = attempt.stream.get();
            attempt.thread = std::thread([part, stream, writer = fileWriter_] { part->Run(stream, writer.get()); });
        } catch (...) {
            // Parts not started go back to the queue; the job fails with the error.
            Detail::LockGuard lock(jobLock_);
            Prepared.insert(Prepared.begin(), starting.begin() + static_cast<std::ptrdiff_t>(i), starting.end());
            throw;
        }
        Detail::LockGuard lock(jobLock_);
        RunningList.push_back(std::move(attempt));
        LogManager::Log("Prepared: i: ", RunningList.size(), "   ", part->url, "  Part: ", part->partNum);
    }
}

bool VornDownloader::NothingLeft() {
    Detail::LockGuard lock(jobLock_);
    return RunningList.empty() && Prepared.empty() && unrecorded_.empty();
}

void VornDownloader::Update(double frameDeadline) {
    if (State.load() != DownloadState::Progressing) return;
    if (Engine::Time::RealtimeSinceStartup() >= frameDeadline) return;
    bool failed = false;
    try {
        Detail::LockGuard op(opLock_);
        if (State.load() != DownloadState::Progressing) return;
        Reaped reaped = ReapEndedParts();
        for (auto& e : reaped.errors) Engine::Log::Error(e);
        unrecorded_.insert(unrecorded_.end(), reaped.finished.begin(), reaped.finished.end());
        if (reaped.jobFailed) {
            SetError(reaped.reason);
            State.store(DownloadState::Failed);
            failed = true;
        } else if (Engine::Reachability::Get() != Engine::NetworkReachability::NotReachable) {
            RecordFinished(unrecorded_);
            unrecorded_.clear();
            StartParts();
            if (NothingLeft()) {
                ReleaseStream();
                State.store(DownloadState::CheckHash);
                StartHashThread();
            }
        }
    } catch (const std::exception& e) {
        SetError(e.what());
        State.store(DownloadState::Failed);
        Engine::Log::Error(std::string("Download Error: ") + e.what() + "  " + Detail::SafeUrl(info_->url));
        failed = true;
    }
    if (failed) RunCompleted();
}

// ---- final check ----

void VornDownloader::StartHashThread() {
    Detail::LockGuard lock(threadLock_);
    if (checkHashThread.joinable()) checkHashThread.join();
    hashDone_.store(false);
    try {
        checkHashThread = std::thread([self = shared_from_this()] { self->CheckHash(); });
    } catch (...) {
        hashDone_.store(true);
        throw;
    }
}

std::string VornDownloader::TmpFileCrc(std::int64_t size) {
    std::vector<PartCachedInfo> parts;
    std::unordered_map<int, PartCrc> kept;
    {
        Detail::LockGuard lock(jobLock_);
        if (fileCachedInfo) parts = fileCachedInfo->CachedPartInfo;
        kept = partCrcs_;
    }
    Engine::UniqueFd fd(::open(tmpFilePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw std::system_error(errno, std::generic_category(), "open " + tmpFilePath);
    // Only parts that tile the file from its start to its end stand for it.
    std::int64_t end = 0;
    for (const auto& p : parts) {
        if (p.Start != end || p.Length < 0) break;
        end += p.Length;
    }
    if (parts.empty() || end != size) return Tools::Crc32Helper::HashText(Detail::CrcOfRange(fd.get(), 0, size));
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& p = parts[i];
        std::uint32_t partCrc;
        auto found = kept.find(static_cast<int>(i));
        if (found != kept.end() && found->second.start >= 0 && found->second.start <= p.Length && found->second.end == p.Length) {
            const std::int64_t start = found->second.start;
            partCrc = start > 0 ? Detail::CrcOfRange(fd.get(), p.Start, start) : 0;
            partCrc = start > 0 ? Detail::CrcCombine(partCrc, found->second.crc, p.Length - start) : found->second.crc;
        } else {
            partCrc = Detail::CrcOfRange(fd.get(), p.Start, p.Length);  // finished in an earlier run
        }
        crc = i == 0 ? partCrc : Detail::CrcCombine(crc, partCrc, p.Length);
    }
    return Tools::Crc32Helper::HashText(crc);
}

void VornDownloader::CheckHash() {
    const DownloadInfo& req = *info_;
    std::string error;
    // The last record writes end before the check moves or deletes the files.
    if (recordWriter_) recordWriter_->Stop();
    try {
        std::int64_t length = Detail::FileLength(tmpFilePath);
        if (length < 0) throw std::runtime_error("temporary file missing: " + tmpFilePath);
        std::string lengthError, hashError;
        if (length != req.size)
            lengthError = "下载文件长度异常: 下载大小: " + std::to_string(length) + "  记录大小: " + std::to_string(req.size);
        if (HashMode()) {
            // With the file's length as expected the parts cover it; otherwise it is read whole.
            std::string crc = length == req.size ? TmpFileCrc(length) : Tools::Crc32Helper::CalcHash(tmpFilePath);
            if (!Detail::EqualsIgnoreCase(crc, req.crc))
                hashError = "下载文件哈希异常:  下载hash: " + crc + "  记录hash: " + req.crc;
        }
        // The log line keeps its line break before the hash text; the job's reason begins with
        // the text itself.
        if (!hashError.empty()) error = lengthError + "\n" + hashError;
        else error = lengthError;
        const std::string reason = lengthError.empty() || hashError.empty() ? lengthError + hashError : error;
        if (error.empty()) {
            MoveToTarget();
            State.store(DownloadState::Success);
            RunCompleted();
            LogManager::Log("Complete Download：", req.url, "  Saved at ", filePath);
        } else {
            {
                Detail::LockGuard lock(errorLock_);
                error_ = reason;
            }
            DeleteFileLogged(tmpFilePath);
            State.store(DownloadState::Failed);
            RunCompleted();
            LogManager::LogError("Check Error：", error, "  ", tmpFilePath, "   ", Detail::SafeUrl(req.url));
        }
    } catch (const std::exception& e) {
        {
            Detail::LockGuard lock(errorLock_);
            error_ = e.what();
        }
        State.store(DownloadState::Failed);
        RunCompleted();
        LogManager::LogError("Check Error：", e.what(), "  ", tmpFilePath, "   ", Detail::SafeUrl(req.url));
    }
    hashDone_.store(true);
}

}  // namespace VornSys::Download

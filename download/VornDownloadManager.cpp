/*
 * Queues file downloads for the whole process and moves them from Prepareing through Prepared to
 * Processing as slots come free. DownloadAsync adds a job unless its url is cached or one of its
 * files is in use. UpdateAll then drives it: UpdatePrepare starts the preparation, the job reports
 * back through PreparedDownload, UpdateProcessing runs the transfer and UpdateEnded takes it out.
 * All of them share one ManagerState; jobs are copied out under its lock and prepared, updated or
 * cancelled after unlocking, so the queues may change in between and are searched again
 * afterwards. Received bytes enter through OnReceive, which feeds both the speed limiter and the
 * progress report.
 */
#include "download/VornDownloadManager.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <chrono>
#include <deque>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "download/Annotated.h"
#include "download/CrashPoints.h"
#include "download/DownloadUtil.h"
#include "download/TestAccess.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/Url.h"
#include "framework/LogManager.h"

namespace VornSys::Download {
namespace {

std::atomic<bool> g_secureInstalled{false};

using Job = VornDownloadManager::Job;

constexpr float BYTES_2_MB = 1.0f / 1048576.0f;
constexpr float BYTES_2_GB = 1.0f / 1073741824.0f;
// Preparations that may run at once. One that outlives ClearAllDownloads still uses its slot until
// it reports back.
constexpr int maxPrepareCount = 5;

// Milliseconds of the steady clock, so a change of the system time cannot stretch or shrink the
// limiter's window.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count() + 1;  // never 0: 0 marks "no window yet"
}

// A file that a job writes: its target, or a file it keeps beside the target while it runs.
struct JobFile {
    std::string path;
    const char* role;  // what the file is to its job; null for the target
};

// The files beside a target: the temporary, the resume record, and the record's sibling while
// a new record is written over it.
const std::pair<std::string, const char*> kSideFiles[] = {
    {std::string(Detail::kTempSuffix), "the temporary file"},
    {std::string(Detail::kRecordSuffix), "the resume record"},
    {std::string(Detail::kRecordSuffix) + std::string(Detail::kRecordSiblingSuffix), "the resume record being written"},
};

// The files a job writes, as normalised paths; none for a url without a file name. A name that
// preparation refuses ("." or "..", a NUL) writes no side file.
std::vector<JobFile> FilesOf(const VornDownloader& job) {
    std::vector<JobFile> files;
    std::string target = job.TargetPath();
    if (target.empty()) return files;
    // The target goes first: ClashOf names files.front() as the target in its messages and checks
    // it before the side files.
    files.push_back({target, nullptr});
    const std::string name = VornDownloader::GetFileNameByUrl(job.info().url);
    if (name == "." || name == ".." || name.find('\0') != std::string::npos) return files;
    for (const auto& [suffix, role] : kSideFiles) files.push_back({target + suffix, role});
    return files;
}

// The owner of one path. It shares ownership of the job, so a job that ended stays alive here
// until its path is taken over, released or cleared.
struct FileHolder {
    Job job;
    const char* role;
};

struct ManagerState {
    Detail::Mutex _lock;  // the manager lock: taken before a job's lock
    // Jobs waiting for a preparation slot: new ones, and transfers that a pause cancelled.
    std::deque<Job> Prepareing VORN_GUARDED_BY(_lock);
    // Jobs whose preparation succeeded, waiting for a place in Processing.
    std::deque<Job> Prepared VORN_GUARDED_BY(_lock);
    std::vector<Job> Processing VORN_GUARDED_BY(_lock);
    // Jobs by url. A job whose preparation fails is taken out, but one that ends in transfer stays
    // until a clear, so a new request for its url gets the ended job, and UpdateProgress can count
    // it as done.
    std::unordered_map<std::string, Job> Cache VORN_GUARDED_BY(_lock);
    // Preparations running, also after a clear.
    std::unordered_set<VornDownloader*> preparing VORN_GUARDED_BY(_lock);
    // The job that last took each file (a target or a side file), among the cached and preparing
    // jobs; an ended job holds its files no more.
    std::unordered_map<std::string, FileHolder> held VORN_GUARDED_BY(_lock);
    // Bytes in the limiter's current window, which began at m_nLastTime.
    std::int64_t m_nDownSize VORN_GUARDED_BY(_lock) = 0;
    // Bytes reported to OnReceive since the start or the last ResetDownloads. A clear does not
    // lower it.
    std::int64_t TotalDownloadedBytes VORN_GUARDED_BY(_lock) = 0;
    std::int64_t m_nLastTime VORN_GUARDED_BY(_lock) = 0;
    bool unlimitedInWindow VORN_GUARDED_BY(_lock) = false;  // the window holds bytes received with the limit off
    // Bytes per second, read without the lock. Both UpdateProgress and IsNeedLimitDown store it,
    // so it holds whichever measurement came last.
    std::atomic<std::int64_t> TotalBandwidth{0};
    std::atomic<bool> IsPause{false};
    // The bytes that jobs still had to fetch when they were first prepared. Set against
    // TotalDownloadedBytes it gives the overall progress.
    std::int64_t TotalSize VORN_GUARDED_BY(_lock) = 0;
    // Slots in use, from 0 to maxPrepareCount. A slot is taken in UpdatePrepare and given back
    // exactly once, there when nothing started or else in PreparedDownload.
    int prepareingCount VORN_GUARDED_BY(_lock) = 0;
    // Seconds since the last progress report.
    float timer VORN_GUARDED_BY(_lock) = 0;
    // TotalDownloadedBytes at the last progress report; the difference gives the bandwidth.
    std::int64_t lastDownloadedBytes VORN_GUARDED_BY(_lock) = 0;
    // Bumped by ClearAllDownloads: older preparations are not queued.
    std::uint64_t generation VORN_GUARDED_BY(_lock) = 1;
    // Bumped by TestAccess::ResetDownloads: older preparations hold no slot.
    std::uint64_t epoch VORN_GUARDED_BY(_lock) = 1;
    // Replaces the steady clock when set, through TestAccess::SetLimiterClock.
    std::function<std::int64_t()> clock VORN_GUARDED_BY(_lock);
};

// The manager as its jobs and parts see it.
class ManagerHost final : public JobHost {
public:
    std::unique_ptr<Engine::Net::BlockingRequest> CreateWebRequest(const std::string& url) override {
        return VornDownloadManager::CreateWebRequest(url);
    }
    bool IsNeedLimitDown() override { return VornDownloadManager::IsNeedLimitDown(); }
    void PreparedDownload(const Job& job) override { VornDownloadManager::PreparedDownload(job); }
};

JobHost& Host() {
    static ManagerHost* host = new ManagerHost;  // outlives threads still ending at exit
    return *host;
}

}  // namespace

std::int64_t VornDownloader::GetWebFileSize(const std::string& url, std::string* cause, bool* answered) {
    return GetWebFileSize(Host(), url, cause, answered);
}

namespace {

ManagerState& M() {
    static ManagerState* state = new ManagerState;  // outlives threads still ending at exit
    return *state;
}

std::int64_t NowMs(ManagerState& m) VORN_REQUIRES(m._lock) { return m.clock ? m.clock() : SteadyMs(); }

// Overwrites any earlier holder. DownloadAsync may do so because ClashOf has just found, under the
// same lock, that earlier holders have ended.
void Hold(ManagerState& m, const Job& job, const std::vector<JobFile>& files) VORN_REQUIRES(m._lock) {
    for (const auto& f : files) m.held[f.path] = FileHolder{job, f.role};
}

// Gives back the paths this job still holds. The paths are worked out again from the job, so they
// must come out as they did for Hold.
void Release(ManagerState& m, const Job& job) VORN_REQUIRES(m._lock) {
    for (const auto& f : FilesOf(*job)) {
        auto found = m.held.find(f.path);
        // A later job may have taken the path over: if A failed and B then claimed the same
        // target, releasing A must leave B's entry in place.
        if (found != m.held.end() && found->second.job == job) m.held.erase(found);
    }
}

// Whether a queue holds a job. One that is being prepared has left Prepareing and is not yet in
// Prepared, so it does not count.
bool WorkingLocked(const ManagerState& m) VORN_REQUIRES(m._lock) {
    return !m.Prepareing.empty() || !m.Prepared.empty() || !m.Processing.empty();
}

bool Ended(const VornDownloader& job) {
    auto s = job.State.load();
    return s == DownloadState::Success || s == DownloadState::Failed;
}

// Why a job with these files would clash with one that runs, or empty when it would not. Two
// jobs clash when one file is written by both.
std::string ClashOf(const ManagerState& m, const std::vector<JobFile>& files) VORN_REQUIRES(m._lock) {
    for (const auto& mine : files) {
        auto found = m.held.find(mine.path);
        // An ended job's entry can linger in the map; it blocks nobody and is overwritten by the
        // next Hold.
        if (found == m.held.end() || Ended(*found->second.job)) continue;
        const FileHolder& other = found->second;
        const std::string from = " is already being downloaded from " + Detail::SafeUrl(other.job->info().url);
        // The new job's own side file is in use, whatever the other job uses it for.
        if (mine.role) return "Download Error: " + mine.path + ", " + mine.role + " of " + files.front().path + "," + from;
        if (other.role)
            return "Download Error: " + mine.path + " is " + other.role + " of " + other.job->TargetPath() + ", which" + from;
        // Both jobs have the same target. As the target is looked up first, this plain message
        // wins over one about their side files, which clash as well.
        return "Download Error: " + mine.path + from;
    }
    return {};
}

// Two decimals and the unit: 1.5f with "MB" gives "1.50MB". std::to_chars ignores the locale, so
// the decimal point is a dot everywhere. Should the conversion fail, the unit alone is returned.
template <typename T>
std::string Fixed2(T value, const char* unit) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string out(buffer, r.ec == std::errc() ? r.ptr : buffer);
    return out + unit;
}

}  // namespace

bool VornDownloadManager::CheckValidationResult(const std::vector<unsigned char>& certificate, bool policyErrors) {
    return !certificate.empty() && !policyErrors;
}

void VornDownloadManager::InstallSecureTransport() {
    // TLS 1.2 or newer, chain and host-name verification and the per-host connection limit are the
    // HTTP layer's process-wide defaults; installing them again changes nothing.
    g_secureInstalled.store(true, std::memory_order_release);
}

bool VornDownloadManager::SecureTransportInstalled() { return g_secureInstalled.load(std::memory_order_acquire); }

std::unique_ptr<Engine::Net::BlockingRequest> VornDownloadManager::CreateWebRequest(const std::string& url) {
    const Engine::Net::HttpScheme scheme = Engine::Net::HttpSchemeOf(url);
    if (scheme == Engine::Net::HttpScheme::Https) {
        auto request = std::make_unique<Engine::Net::BlockingRequest>(url);
        InstallSecureTransport();
        return request;
    }
    if (scheme == Engine::Net::HttpScheme::Http) {
        auto request = std::make_unique<Engine::Net::BlockingRequest>(url);
        request->SetHttp10(true);
        return request;
    }
    throw std::invalid_argument("CreateWebRequest: not an http or https url");
}


// ---- requests ----

Job VornDownloadManager::DownloadAsync(const std::string& url, const std::string& savePath, Completed completed,
                                       std::int64_t size, const std::string& crc) {
    auto info = std::make_shared<DownloadInfo>();
    info->url = url;
    info->savePath = savePath;
    info->size = size;
    info->crc = crc;
    return DownloadAsync(std::move(info), std::move(completed));
}

Job VornDownloadManager::DownloadAsync(std::shared_ptr<DownloadInfo> info, Completed completed) {
    // A null info becomes an empty one, so the code below can read it without a check.
    if (!info) info = std::make_shared<DownloadInfo>();
    auto& m = M();
    auto job = std::make_shared<VornDownloader>(info, Host());
    const std::vector<JobFile> files = FilesOf(*job);
    std::string clash;
    {
        // The cache lookup, the clash test and the claim on the files share one lock. Were it
        // dropped between them, two threads could both find a target free and both write it.
        Detail::LockGuard lock(m._lock);
        auto found = m.Cache.find(info->url);
        if (found != m.Cache.end()) {
            Base::LogManager::Log("Download url ", info->url, " already exist.");
            return found->second;
        }
        // No file written by two jobs: not one target, nor one job's target as another's
        // temporary or record.
        clash = ClashOf(m, files);
        if (clash.empty()) {
            m.Prepareing.push_back(job);
            m.Cache[info->url] = job;
            Hold(m, job, files);
            job->AddCompleted(std::move(completed));
            return job;
        }
    }
    // Ended before it was queued: the callback runs at once.
    job->AddCompleted(std::move(completed));
    // Outside the lock, because this may run the caller's callback, which may call the manager.
    // The refused job was not queued or cached, so a later request for the url starts afresh.
    job->FailWith(clash);
    job->Cancel();
    return job;
}

std::shared_ptr<VornDownloaders> VornDownloadManager::DownloadAsync(const std::vector<std::shared_ptr<DownloadInfo>>& infos) {
    auto batch = std::make_shared<VornDownloaders>();
    // Infos that repeat a url yield the cached job again, and a refused job joins the batch too.
    // Completion callbacks are not set here.
    for (const auto& info : infos) batch->AddDownload(DownloadAsync(info, nullptr));
    return batch;
}

// ---- control ----

void VornDownloadManager::Pause() {
    auto& m = M();
    // A second pause does nothing. The flag is set before the queues are read, so ticks that begin
    // from now on start no transfer.
    if (m.IsPause.exchange(true)) return;
    std::vector<Job> candidates;
    std::uint64_t generation;
    {
        Detail::LockGuard lock(m._lock);
        generation = m.generation;
        // Preparations under way are not stopped; they may still reach Prepared and wait there for
        // UnPause.
        candidates = m.Processing;
    }
    // Only transferring jobs stop; a job in its final check finishes it.
    std::vector<Job> cancelled;
    for (auto& job : candidates)
        if (job->CancelForPause()) cancelled.push_back(job);
    if (cancelled.empty()) return;
    Detail::LockGuard lock(m._lock);
    for (auto& job : cancelled) {
        auto it = std::find(m.Processing.begin(), m.Processing.end(), job);
        // The job may have left Processing while the lock was free, for instance through
        // ClearAllDownloads. Requeuing it then would bring a forgotten job back.
        if (it == m.Processing.end()) continue;
        m.Processing.erase(it);
        // Queued at the back, to be prepared again after UnPause. The generation test keeps out a
        // job that a clear has dropped in the meantime.
        if (m.generation == generation) m.Prepareing.push_back(job);
    }
}

void VornDownloadManager::UnPause() { M().IsPause.store(false); }

void VornDownloadManager::ClearAllDownloads() {
    auto& m = M();
    std::vector<Job> processing;
    {
        Detail::LockGuard lock(m._lock);
        // PreparedDownload compares this with the number each job got when its preparation
        // started, and so does not queue jobs from before the clear.
        ++m.generation;
        processing = std::move(m.Processing);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        m.Processing.clear();
        m.Prepareing.clear();
        m.Prepared.clear();
        m.Cache.clear();
        // Preparations still running keep their files.
        m.held.clear();
        // Without this a new job could claim a file that an old preparation may still be writing.
        // The set holds plain pointers: a job must stay owned elsewhere until it is erased from
        // the set, or shared_from_this throws.
        for (VornDownloader* job : m.preparing) Hold(m, job->shared_from_this(), FilesOf(*job));
    }
    // The jobs are cancelled after unlocking, from the local list that now owns them.
    for (auto& job : processing) job->Cancel();
}

bool VornDownloadManager::Working() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return WorkingLocked(m);
}

bool VornDownloadManager::IsPause() { return M().IsPause.load(); }
std::int64_t VornDownloadManager::TotalBandwidth() { return M().TotalBandwidth.load(); }

// ---- the tick ----

void VornDownloadManager::UpdateAll() { UpdateAll(std::numeric_limits<double>::infinity()); }

void VornDownloadManager::UpdateAll(double frameDeadline) {
    // A pause skips the whole tick, so ended jobs also stay in Processing until UnPause.
    if (M().IsPause.load()) return;
    UpdatePrepare();
    UpdateProcessing(frameDeadline);
    UpdateEnded();
    UpdateProgress();
}

void VornDownloadManager::UpdatePrepare() {
    auto& m = M();
    std::vector<Job> starting;
    {
        Detail::LockGuard lock(m._lock);
        if (!WorkingLocked(m)) return;
        // With 3 preparations running, at most 2 jobs are taken from the queue in this tick.
        int free = maxPrepareCount - m.prepareingCount;
        for (int i = 0; i < free && !m.Prepareing.empty(); ++i) {
            Job job = m.Prepareing.front();
            m.Prepareing.pop_front();
            // A job that is no longer waiting is dropped from the queue. It uses up one of this
            // tick's turns but no slot.
            if (job->State.load() != DownloadState::Wait) continue;
            // Both stamps are set before Prepare runs, since PreparedDownload reads them when the
            // job reports back.
            job->managerData.generation = m.generation;
            job->managerData.epoch = m.epoch;
            m.preparing.insert(job.get());
            ++m.prepareingCount;
            starting.push_back(std::move(job));
        }
    }
    for (auto& job : starting) {
        if (job->Prepare()) continue;
        // Nothing started: the slot goes back at once.
        Detail::LockGuard lock(m._lock);
        m.preparing.erase(job.get());
        // After a ResetDownloads the count started again from 0 without this job, so only a job of
        // the current epoch gives a slot back.
        if (job->managerData.epoch == m.epoch) --m.prepareingCount;
        auto found = m.Cache.find(job->info().url);
        // The url may belong to a newer job by now if the cache was cleared in between; that entry
        // must stay.
        if (found != m.Cache.end() && found->second == job) m.Cache.erase(found);
        Release(m, job);
    }
}

// A job's report that its preparation is over, for better or worse. It frees the slot, then queues
// the job, drops it as failed, or lets it go because a clear has overtaken it.
void VornDownloadManager::PreparedDownload(const Job& job) {
    auto& m = M();
    bool ended = false;
    {
        Detail::LockGuard lock(m._lock);
        m.preparing.erase(job.get());
        if (job->managerData.epoch == m.epoch) --m.prepareingCount;
        const bool current = job->managerData.generation == m.generation;
        if (job->State.load() == DownloadState::Prepared) {
            if (current) {
                m.Prepared.push_back(job);
                // A paused job is prepared a second time, so this flag keeps its size from being
                // added twice. Only what is left counts: a 100 MB file with 30 MB already on disk
                // adds 70 MB.
                if (!job->managerData.countedInTotal) {
                    job->managerData.countedInTotal = true;
                    m.TotalSize += job->TotalSize.load() - job->DownloadedSize.load();
                }
                if (!job->managerData.receiveAttached) {
                    job->managerData.receiveAttached = true;
                    job->OnReceive = &VornDownloadManager::OnReceive;
                }
            }
        } else {
            ended = true;
            auto found = m.Cache.find(job->info().url);
            if (found != m.Cache.end() && found->second == job) m.Cache.erase(found);
        }
        if (ended || !current) {
            // Neither queued nor cached: the job holds its files no more.
            Release(m, job);
        }
    }
    // Called without the lock, as in UpdateEnded, because releasing a job can wait for its
    // threads.
    if (ended) job->KeepWaiting();  // releases the ended job
}

void VornDownloadManager::UpdateProcessing(double frameDeadline) {
    auto& m = M();
    std::vector<Job> processing;
    {
        Detail::LockGuard lock(m._lock);
        if (!WorkingLocked(m)) return;
        // A negative setting counts as 0; cast directly it would become a huge limit. With a
        // setting of 3, 2 jobs in transfer and 4 prepared, the limit is 3 and one job starts.
        // Lowering the setting stops no running transfer, it just holds back new ones.
        const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, VornDownloadConfig::MaxDownCount.load())),
                                                        m.Prepared.size() + m.Processing.size());
        while (!m.Prepared.empty() && m.Processing.size() < limit) {
            Job job = m.Prepared.front();
            m.Prepared.pop_front();
            m.Processing.push_back(job);
            job->Start();
        }
        processing = m.Processing;
    }
    // Works on a copy without the lock, since an update may end a job and run its callback, and
    // that callback may pause or clear the manager.
    for (auto& job : processing) job->Update(frameDeadline);
}

void VornDownloadManager::UpdateEnded() {
    auto& m = M();
    std::vector<Job> processing;
    {
        Detail::LockGuard lock(m._lock);
        processing = m.Processing;
    }
    // The wait test releases an ended job (joining its part threads), so it runs outside the lock.
    std::vector<Job> removed;
    for (std::size_t i = processing.size(); i-- > 0;) {
        Job& job = processing[i];
        if (job->KeepWaiting()) continue;
        if (job->State.load() == DownloadState::Failed) Engine::Log::Error("Download Error!");
        removed.push_back(job);
    }
    if (removed.empty()) return;
    Detail::LockGuard lock(m._lock);
    // Searches by job, not by index: the list may have changed since it was copied, and a job
    // already gone is simply not found. The job stays in Cache.
    for (auto& job : removed) m.Processing.erase(std::remove(m.Processing.begin(), m.Processing.end(), job), m.Processing.end());
}

void VornDownloadManager::UpdateProgress() {
    auto& m = M();
    float fraction = 0, fileFraction = 0;
    int done = 0, n = 0;
    std::int64_t received = 0, total = 0, fileDown = 0, fileTotal = 0;
    const ProgressType type = VornDownloadConfig::ProgressType.load();
    const float period = VornDownloadConfig::CalcProgressTime.load();
    {
        Detail::LockGuard lock(m._lock);
        if (!WorkingLocked(m)) return;
        m.timer += static_cast<float>(Engine::Time::DeltaTime());
        // Reports come once per period, and the time beyond it is dropped when the timer restarts
        // at 0.
        if (!(m.timer > period)) return;
        m.timer = 0;
        const std::int64_t B = m.TotalDownloadedBytes;
        // Divides by the set period, not the time that really passed: 1,000,000 bytes at a period
        // of 0.5 s give 2,000,000 bytes per second. A period of 0 or less gives 0.
        float bandwidth = period > 0 ? static_cast<float>(B - m.lastDownloadedBytes) / period : 0.0f;
        // Converting a float outside the range of int64 is undefined, and a tiny period can make
        // the quotient infinite, so such values are stored as 0.
        m.TotalBandwidth.store(std::isfinite(bandwidth) && bandwidth < 9.2e18f && bandwidth > -9.2e18f
                                   ? static_cast<std::int64_t>(bandwidth)
                                   : 0);
        m.lastDownloadedBytes = B;
        received = B;
        total = m.TotalSize;
        if (type == ProgressType::FileProgress) {
            if (m.Processing.empty()) return;
            n = static_cast<int>(m.Cache.size());
            // Counts each cached job that is not waiting in Prepared, so those in transfer are
            // included: 10 cached and 4 prepared give 6 of 10, a fraction of 0.6.
            done = n - static_cast<int>(m.Prepared.size());
            // The per-file figures follow the job that has been in Processing longest.
            const Job& f = m.Processing.front();
            fileDown = f->DownloadedSize.load();
            fileTotal = f->TotalSize.load();
            fraction = n > 0 ? static_cast<float>(done) / static_cast<float>(n) : 0.0f;
            fileFraction = fileTotal > 0 ? static_cast<float>(fileDown) / static_cast<float>(fileTotal) : 0.0f;
        } else if (type == ProgressType::FullProgress) {
            fraction = total > 0 ? static_cast<float>(received) / static_cast<float>(total) : 0.0f;
        } else {
            return;
        }
    }
    const std::string speed = GetDisplaySpeed(static_cast<float>(TotalBandwidth()));
    if (type == ProgressType::FileProgress) {
        // The callback is copied first, so it may replace or clear OnProgressFile while it runs.
        // The lock is already released.
        if (auto cb = OnProgressFile)
            cb(fraction, fileFraction, done, n, GetDisplaySize(fileDown), GetDisplaySize(fileTotal), speed);
    } else if (auto cb = OnProgress) {
        cb(fraction, GetDisplaySize(received), GetDisplaySize(total), speed);
    }
}

// ---- byte counter and limiter ----

void VornDownloadManager::OnReceive(std::int64_t n) {
    auto& m = M();
    std::int64_t total;
    {
        Detail::LockGuard lock(m._lock);
        const std::int64_t now = NowMs(m);
        // The first bytes open the window; 0 means there is none yet.
        if (m.m_nLastTime == 0) m.m_nLastTime = now;
        const std::int64_t d = now - m.m_nLastTime;
        if (d > 1000) {
            // Past one second the window rolls on: its start moves to the last whole second
            // boundary and the bytes are scaled to the share of time kept. With d = 2500 and 5000
            // bytes, r is 500, the window now began 500 ms ago and holds 5000 * 500 / 2500 = 1000
            // bytes. When d is an exact multiple such as 2000, r is 0 and the window starts empty.
            const std::int64_t r = d % 1000;
            m.m_nLastTime = now - r;
            m.m_nDownSize = (m.m_nDownSize + n) * r / d;
        } else {
            m.m_nDownSize += n;
        }
        m.TotalDownloadedBytes += n;
        total = m.TotalDownloadedBytes;
        // Leaves a mark for IsNeedLimitDown, which then discards the window before measuring.
        if (!VornDownloadConfig::LimitSpeed.load()) m.unlimitedInWindow = true;
    }
    CrashPoint("received", total);
}

// True while the current window's rate is above LimitedSpeed. It does not look at the LimitSpeed
// switch.
bool VornDownloadManager::IsNeedLimitDown() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    const std::int64_t limit = VornDownloadConfig::LimitedSpeed.load();
    const std::int64_t now = NowMs(m);
    // The window starts when limiting applies: bytes received with the limit off never hold
    // the parts back.
    if (m.unlimitedInWindow) {
        m.unlimitedInWindow = false;
        m.m_nLastTime = now;
        m.m_nDownSize = 0;
    }
    // A window holding no more bytes than one second's allowance passes at once, however short the
    // time, so a burst up to the limit is let through.
    if (m.m_nDownSize <= limit) return false;
    if (m.m_nLastTime == 0) m.m_nLastTime = now;
    // At least 1 ms, so that a call within the millisecond the window began does not divide by
    // zero.
    const std::int64_t e = std::max<std::int64_t>(1, now - m.m_nLastTime);
    // Bytes per second, split so that the full byte count is not multiplied by 1000, which could
    // overflow. For 3,000,500 bytes in 2000 ms: 1500 * 1000 + 500 * 1000 / 2000 = 1,500,250.
    const std::int64_t bandwidth = m.m_nDownSize / e * 1000 + m.m_nDownSize % e * 1000 / e;
    m.TotalBandwidth.store(bandwidth);
    return bandwidth > limit;
}

void TestAccess::SetLimiterClock(std::function<std::int64_t()> clock) {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    m.clock = std::move(clock);
}

// ---- display ----

std::string VornDownloadManager::GetDisplaySize(std::int64_t n) {
    if (n >= 1073741824) return Fixed2(static_cast<float>(n) * BYTES_2_GB, "GB");
    if (n >= 1048576) return Fixed2(static_cast<float>(n) * BYTES_2_MB, "MB");
    // Kilobytes are cut to whole units first: 1536 bytes show as "1.00KB", while 1572864 bytes
    // show as "1.50MB".
    if (n >= 1024) return Fixed2(static_cast<double>(n / 1024), "KB");
    return Fixed2(static_cast<double>(n), "B");
}

// Uses the same steps of 1024 as GetDisplaySize but keeps the fraction in KB: 1536 gives
// "1.50KB/s".
std::string VornDownloadManager::GetDisplaySpeed(float v) {
    if (v >= 1073741824.0f) return Fixed2(v * (1.0f / 1073741824.0f), "GB/s");
    if (v >= 1048576.0f) return Fixed2(v * (1.0f / 1048576.0f), "MB/s");
    if (v >= 1024.0f) return Fixed2(v * (1.0f / 1024.0f), "KB/s");
    return Fixed2(v, "B/s");
}

// ---- snapshots ----

std::vector<Job> VornDownloadManager::Prepareing() {
    // The snapshots are copies, each made under its own lock. Two calls in a row can therefore
    // disagree, such as a job missing from both queues because it moved in between.
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return {m.Prepareing.begin(), m.Prepareing.end()};
}
std::vector<Job> VornDownloadManager::Prepared() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return {m.Prepared.begin(), m.Prepared.end()};
}
std::vector<Job> VornDownloadManager::Processing() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return m.Processing;
}
std::size_t VornDownloadManager::CacheCount() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return m.Cache.size();
}
int VornDownloadManager::PrepareingCount() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return m.prepareingCount;
}
std::int64_t VornDownloadManager::TotalDownloadedBytes() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return m.TotalDownloadedBytes;
}
std::int64_t VornDownloadManager::TotalSize() {
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    return m.TotalSize;
}

void TestAccess::ResetDownloads() {
    // Called before the lock is taken here, because it takes the lock itself.
    VornDownloadManager::ClearAllDownloads();
    auto& m = M();
    Detail::LockGuard lock(m._lock);
    // A preparation that outlives the reset must not give back a slot: the count is set to 0
    // below, and -1 would let six run at once.
    ++m.epoch;
    ++m.generation;
    m.preparing.clear();
    // Unlike a clear, a reset also frees the files of preparations still running.
    m.held.clear();
    m.m_nDownSize = 0;
    m.TotalDownloadedBytes = 0;
    m.m_nLastTime = 0;
    m.unlimitedInWindow = false;
    m.TotalBandwidth.store(0);
    m.IsPause.store(false);
    m.TotalSize = 0;
    m.prepareingCount = 0;
    m.timer = 0;
    m.lastDownloadedBytes = 0;
    m.clock = nullptr;
}

}  // namespace VornSys::Download

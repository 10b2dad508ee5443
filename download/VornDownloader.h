#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "download/Annotated.h"
#include "download/DownloadTypes.h"
#include "download/FileCachedInfo.h"
#include "download/JobHost.h"
#include "download/VornDownload.h"
#include "engine/core/Export.h"
#include "engine/tasks/WaitCondition.h"

namespace VornSys::Download {
namespace Detail {
class FileWriter;
class RecordWriter;
struct ResumeFacts;
struct ResumePlan;
enum class ResumeNeed;
}

// One file download: prepared on a thread of its own, fetched in parts on part threads, checked
// on a hash thread. Also a wait object: a routine waiting on it is released once it has ended.
class VORN_SYS_API VornDownloader : public Engine::WaitCondition, public std::enable_shared_from_this<VornDownloader> {
public:
    using Completed = std::function<void(VornDownloader&)>;

    // `host` gives the job and its parts their requests and speed test and takes the end of each
    // preparation; it outlives the job.
    VornDownloader(std::shared_ptr<DownloadInfo> info, JobHost& host);
    ~VornDownloader() override;
    VornDownloader(const VornDownloader&) = delete;
    VornDownloader& operator=(const VornDownloader&) = delete;

    std::atomic<DownloadState> State{DownloadState::Wait};
    // Bytes already present when preparation ended, and the file size then.
    std::atomic<std::int64_t> DownloadedSize{0};
    std::atomic<std::int64_t> TotalSize{0};
    // Handed to every part: where received byte counts go.
    std::function<void(std::int64_t)> OnReceive;
    // Stored, never invoked.
    Completed updated;

    static constexpr int blockSize = 4096;
    static constexpr std::int64_t pageSize = 52428800;

    std::string Error() const;
    DownloadInfo& info() const { return *info_; }
    std::shared_ptr<DownloadInfo> infoPtr() const { return info_; }
    // Adds a target to the completion callback. It runs on the prepare, main or hash thread.
    void AddCompleted(Completed callback);

    // Main thread: starts the preparation thread when the job waits; false when nothing started.
    bool Prepare();
    // The content length of the url (0 after a failure, -1 when the server sends none), asked
    // with a request that `host` makes.
    // `cause`, when given, receives what the query found: its error, or the length it read;
    // `answered`, when given, whether the server answered (so that `cause` is about the size).
    static std::int64_t GetWebFileSize(PartHost& host, const std::string& url, std::string* cause = nullptr,
                                       bool* answered = nullptr);
    // The same, with a request the download manager makes.
    static std::int64_t GetWebFileSize(const std::string& url, std::string* cause = nullptr, bool* answered = nullptr);
    // True while the job has not ended; once ended, releases it and answers false.
    bool KeepWaiting() override;
    // The release: writes the record while parts run, closes the streams, stops the part threads.
    // State and completion callback are untouched.
    void Cancel() VORN_EXCLUDES(opLock_);
    std::string GetLocalPathNameByUrl(const std::string& url) const;
    static std::string GetFileNameByUrl(const std::string& url);

    // Main thread, the manager's tick. Update does nothing once the real time since start-up has
    // reached `frameDeadline`: the frame's time for job updates is spent.
    void Start() VORN_EXCLUDES(jobLock_);
    void Update(double frameDeadline) VORN_EXCLUDES(opLock_);

    // Parts that the scheduler starts with `running` parts running and `queued` waiting.
    static int PartsToStart(int running, int queued, int maxThreads);

    // For the manager.
    // Cancels a transferring job and returns it to Wait with no parts; false (and nothing done)
    // for a job in any other state.
    bool CancelForPause() VORN_EXCLUDES(opLock_);
    // Ends the job as failed with this error (logged with the url), running its callback.
    void FailWith(const std::string& message) { Fail(message); }
    std::string TargetPath() const;
    struct ManagerData {
        std::uint64_t generation = 0;
        std::uint64_t epoch = 0;
        bool receiveAttached = false;
        bool countedInTotal = false;
    };
    ManagerData managerData;  // guarded by the manager lock

private:
    // One attempt of one part on its own thread. The attempt owns its write stream from the
    // thread's start until the thread is joined; only then does the stream go back to the pool.
    struct Running {
        std::thread thread;
        std::shared_ptr<VornDownload> part;
        std::unique_ptr<PartStream> stream;
    };
    // What one reaping pass found among the ended attempts.
    struct Reaped {
        std::vector<std::shared_ptr<VornDownload>> finished;
        std::vector<std::string> errors;
        // The first failure of the parts that ran out of retries: the job's reason.
        std::string reason;
        bool jobFailed = false;
    };

    void PrepareDownload();
    void PrepareBody();
    // Learns the fact the resume decision asks for.
    void Learn(Detail::ResumeFacts& facts, Detail::ResumeNeed need) const VORN_EXCLUDES(jobLock_);
    // Carries out the plan's steps; false when they ended the job.
    bool CarryOut(const Detail::ResumePlan& plan) VORN_EXCLUDES(jobLock_, opLock_);
    void CheckSpaceFor(std::int64_t size, std::int64_t partSize) const;
    void CheckHash();
    // The CRC-32 text of the temporary file of `size` bytes: joined from the parts' own where
    // they kept one, reading from the file only the bytes no part covered.
    std::string TmpFileCrc(std::int64_t size) VORN_EXCLUDES(jobLock_);
    // Runs the completion callback: no lock of the job is held while a user callback runs.
    // Both run the user's completion callback, so no lock of the job may be held.
    void RunCompleted() VORN_EXCLUDES(jobLock_, opLock_, completedLock_, errorLock_, threadLock_);
    void Fail(const std::string& message) VORN_EXCLUDES(jobLock_, opLock_, errorLock_, threadLock_);
    void SetError(const std::string& message) VORN_EXCLUDES(errorLock_);
    bool HashMode() const;
    bool MoveToTarget() VORN_EXCLUDES(jobLock_);
    void ClearThread() VORN_EXCLUDES(threadLock_);
    void CancelLocked() VORN_REQUIRES(opLock_) VORN_EXCLUDES(jobLock_);
    void StartHashThread() VORN_EXCLUDES(threadLock_);
    Reaped ReapEndedParts() VORN_REQUIRES(opLock_) VORN_EXCLUDES(jobLock_);
    void StartParts() VORN_REQUIRES(opLock_) VORN_EXCLUDES(jobLock_);
    bool NothingLeft() VORN_REQUIRES(opLock_) VORN_EXCLUDES(jobLock_);
    std::unique_ptr<PartStream> GetStream(const std::string& path, std::int64_t offset) VORN_REQUIRES(opLock_);
    void BackStream(std::unique_ptr<PartStream> stream) VORN_REQUIRES(opLock_);
    void ReleaseStream() VORN_REQUIRES(opLock_);
    // Marks parts whose bytes are in and hands the record to the record writer.
    void RecordFinished(const std::vector<std::shared_ptr<VornDownload>>& finished) VORN_REQUIRES(opLock_)
        VORN_EXCLUDES(jobLock_);

    std::shared_ptr<DownloadInfo> info_;
    JobHost& host_;
    mutable Detail::Mutex errorLock_;
    std::string error_ VORN_GUARDED_BY(errorLock_);
    mutable Detail::Mutex completedLock_;
    std::vector<Completed> completed_ VORN_GUARDED_BY(completedLock_);

    // The job lock: one for all jobs, taken after the manager lock and before the record lock.
    static Detail::Mutex jobLock_;
    std::deque<std::shared_ptr<VornDownload>> Prepared VORN_GUARDED_BY(jobLock_);  // parts waiting for a thread
    std::vector<Running> RunningList VORN_GUARDED_BY(jobLock_);                    // parts on a thread
    std::optional<FileCachedInfo> fileCachedInfo VORN_GUARDED_BY(jobLock_);
    // The CRC-32 that finished parts of this transfer kept of the bytes they wrote, by part
    // index: the bytes of the part before `start` are not covered (written by an earlier run).
    struct PartCrc {
        std::int64_t start = 0;
        std::int64_t end = 0;  // the CRC covers the bytes from start to end
        std::uint32_t crc = 0;
    };
    std::unordered_map<int, PartCrc> partCrcs_ VORN_GUARDED_BY(jobLock_);

    // Serialises Update and Cancel of this job; never held while taking the manager lock,
    // running a callback, or by a thread that part threads wait for.
    Detail::Mutex opLock_;
    std::vector<std::unique_ptr<PartStream>> deactiveStreamPool VORN_GUARDED_BY(opLock_);  // idle streams
    // Writes the blocks of the running parts; each part thread holds it too.
    std::shared_ptr<Detail::FileWriter> fileWriter_ VORN_GUARDED_BY(opLock_);
    // Parts whose bytes are in, waiting for the network to be reachable to go on record.
    std::vector<std::shared_ptr<VornDownload>> unrecorded_ VORN_GUARDED_BY(opLock_);
    // Made and replaced under opLock_ while parts run; the hash thread, which starts once none
    // runs, only stops it.
    std::unique_ptr<Detail::RecordWriter> recordWriter_;

    std::thread prepareDownloadThread VORN_GUARDED_BY(threadLock_);
    std::thread checkHashThread VORN_GUARDED_BY(threadLock_);
    std::atomic<bool> prepareDone_{true};
    std::atomic<bool> hashDone_{true};
    Detail::Mutex threadLock_;

    // Written by the prepare thread before the job is shared with the main thread.
    std::string filePath, tmpFilePath, cacheInfoPath;
    int retryCount = 0;
    // Numbers the part failures of a transfer in the order they are seen.
    std::uint64_t failureCount_ VORN_GUARDED_BY(opLock_) = 0;
};

}  // namespace VornSys::Download

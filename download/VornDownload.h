#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Export.h"

namespace Engine::Net {
class BlockingRequest;
}

namespace VornSys::Download {

// A write stream on a job's temporary file: a descriptor and the position of the next write.
// Closed with the stream.
struct PartStream {
    PartStream() = default;
    ~PartStream();
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;
    int fd = -1;
    std::int64_t position = 0;
};

// One part transfer: a range request whose body is written into the temporary file at the
// part's offset. Run once per attempt, each time on a new thread.
class VORN_SYS_API VornDownload {
public:
    VornDownload(std::string url, std::int64_t downloadedLength, std::int64_t offset, std::int64_t len, int partNum,
                 std::int64_t fileSize);
    ~VornDownload();
    VornDownload(const VornDownload&) = delete;
    VornDownload& operator=(const VornDownload&) = delete;

    const std::string url;
    const std::int64_t offset;
    const std::int64_t len;
    const int partNum;
    // Written by the part thread; the scheduler reads them once the thread has ended.
    std::atomic<bool> isDownloadFinished{false};
    std::atomic<std::int64_t> downloadedLength{0};
    int retryCount = 0;
    PartStream* writer = nullptr;
    static constexpr std::uint32_t ReadBufferSize = 4096;
    // Reads are gathered into writes of up to this many bytes: one write per read would make
    // the parts of a job queue on the file's lock.
    static constexpr std::size_t WriteBufferSize = 256 * 1024;
    std::function<void(std::int64_t)> OnReceive;

    std::string error() const;
    // The last attempt failed in a way that another attempt cannot mend (the server ignores the
    // range, or the file changed): the job fails without retrying.
    bool FailedForGood() const { return failedForGood_.load(std::memory_order_acquire); }

    // The thread entry. Never throws: a failure ends the attempt with its message in error().
    void Run(PartStream* stream);
    // Aborts the request in flight, if any.
    void CloseWrite();

    // For the scheduler.
    void MarkStarted();            // before the attempt's thread starts
    bool Running() const { return running_.load(std::memory_order_acquire); }
    void Stop();                   // any thread: ends the attempt at its next check
    void ResetForRetry();          // between attempts (thread joined)

private:
    void Downloading();
    bool ReadToEnd(Engine::Net::BlockingRequest& request);
    void CheckResponse(Engine::Net::BlockingRequest& request, std::int64_t first, std::int64_t last) const;
    void SetError(std::string text);
    // Writes the gathered bytes at the stream's position and counts them as received.
    void Flush();
    void KeepReceived();

    const std::int64_t fileSize_;
    std::vector<std::uint8_t> _readBuffer;  // WriteBufferSize bytes, filled ReadBufferSize at a time
    std::size_t buffered_ = 0;             // bytes read and not yet written (part thread only)
    mutable std::mutex mutex_;  // guards request_ and error_
    Engine::Net::BlockingRequest* request_ = nullptr;
    std::string error_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> failedForGood_{false};
};

}  // namespace VornSys::Download

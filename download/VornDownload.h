#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/Annotated.h"
#include "download/JobHost.h"
#include "engine/core/Export.h"
#include "engine/core/UniqueFd.h"

namespace Engine::Net {
class BlockingRequest;
}

namespace VornSys::Download {
namespace Detail {
class FileWriter;
struct WriteBlock;
}  // namespace Detail

// A write stream on a job's temporary file: a descriptor and the position of the next write.
// Closed with the stream.
struct PartStream {
    Engine::UniqueFd fd;
    std::int64_t position = 0;
};

// One part transfer: a range request whose body is written into the temporary file at the
// part's offset. Run once per attempt, each time on a new thread.
class VORN_SYS_API VornDownload {
public:
    // `host` gives the part its requests and speed test; it outlives the part.
    VornDownload(std::string url, std::int64_t downloadedLength, std::int64_t offset, std::int64_t len, int partNum,
                 std::int64_t fileSize, PartHost& host);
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
    // The part's first failed attempt, numbered among the job's failures; the scheduler's alone.
    std::uint64_t firstFailureNumber = 0;
    std::string firstFailure;
    PartStream* writer = nullptr;
    static constexpr std::uint32_t ReadBufferSize = 4096;
    // Reads are gathered into blocks of this many bytes: one block is filled while the others
    // wait for or are in writing on the job's writer thread.
    static constexpr std::size_t WriteBufferSize = 64 * 1024;
    static constexpr int WriteBlocks = 2;
    // The transport's receive buffer: fewer, larger receives for a long range body.
    static constexpr std::size_t ReceiveBufferSize = 128 * 1024;
    std::function<void(std::int64_t)> OnReceive;

    std::string error() const;
    // The last attempt failed in a way that another attempt cannot mend (the server ignores the
    // range, or the file changed): the job fails without retrying.
    bool FailedForGood() const { return failedForGood_.load(std::memory_order_acquire); }

    // The thread entry. Never throws: a failure ends the attempt with its message in error().
    // With a file writer the blocks are written on its thread, else on this one; either way
    // every byte counted in downloadedLength is written when Run returns.
    void Run(PartStream* stream, Detail::FileWriter* fileWriter = nullptr);
    // Aborts the request in flight, if any.
    void CloseWrite();

    // For the scheduler.
    // Before the first attempt: keep a CRC-32 of the bytes this part writes from now on.
    void EnableCrc();
    // Once the attempt's thread is joined: whether a CRC is kept, the bytes of the part before
    // it (written earlier, not covered) and the CRC of the bytes after those up to downloadedLength.
    bool CrcKept() const { return crcOn_; }
    std::int64_t CrcStart() const { return crcStart_; }
    std::uint32_t Crc() const { return crc_; }
    void MarkStarted();            // before the attempt's thread starts
    bool Running() const { return running_.load(std::memory_order_acquire); }
    void Stop();                   // any thread: ends the attempt at its next check
    void ResetForRetry();          // between attempts (thread joined)

private:
    void Downloading();
    bool ReadToEnd(Engine::Net::BlockingRequest& request);
    void CheckResponse(Engine::Net::BlockingRequest& request, std::int64_t first, std::int64_t last) const;
    void SetError(std::string text);
    // Hands the gathered bytes over for writing at the stream's position.
    void Flush();
    // Waits for the blocks in writing and counts their bytes as received; throws when one failed.
    void Settle();
    void SettleOldest();
    // Writes what was received; the text of a write failure, or empty.
    std::string KeepReceived();
    // Counts a block that is written (and adds it to the CRC).
    void Count(const Detail::WriteBlock& block);
    std::uint8_t* Filling();

    const std::int64_t fileSize_;
    PartHost& host_;
    // Part thread only. A ring of WriteBlocks blocks of WriteBufferSize bytes, made for an attempt
    // and released after it: one is filled ReadBufferSize at a time while the ones before it
    // are in writing.
    std::unique_ptr<Detail::WriteBlock[]> blocks_;
    int filling_ = 0;
    int inWriting_ = 0;                    // blocks before the filling one, posted and not settled
    Detail::FileWriter* fileWriter_ = nullptr;
    std::size_t buffered_ = 0;             // bytes read into the filling block
    std::size_t inFlight_ = 0;             // bytes of the blocks in writing
    // The CRC of the part's bytes from crcStart_ to downloadedLength; written by the part thread,
    // read by the scheduler once that thread is joined.
    bool crcOn_ = false;
    std::int64_t crcStart_ = 0;
    std::uint32_t crc_ = 0;
    mutable Detail::Mutex mutex_;
    Engine::Net::BlockingRequest* request_ VORN_GUARDED_BY(mutex_) = nullptr;
    std::string error_ VORN_GUARDED_BY(mutex_);
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> failedForGood_{false};
};

}  // namespace VornSys::Download

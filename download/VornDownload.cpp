#include "download/VornDownload.h"

#include <libdeflate.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "download/ContentRange.h"
#include "download/DownloadTypes.h"
#include "download/DownloadUtil.h"
#include "download/FileWriter.h"
#include "download/Tuning.h"
#include "engine/net/BlockingRequest.h"

namespace VornSys::Download {
namespace {

// A failure that no retry can mend.
struct PermanentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

VornDownload::VornDownload(std::string url_, std::int64_t downloadedLength_, std::int64_t offset_, std::int64_t len_,
                           int partNum_, std::int64_t fileSize, PartHost& host)
    : url(std::move(url_)), offset(offset_), len(len_), partNum(partNum_), downloadedLength(downloadedLength_),
      fileSize_(fileSize), host_(host) {}

VornDownload::~VornDownload() = default;

std::string VornDownload::error() const {
    Detail::LockGuard lock(mutex_);
    return error_;
}

void VornDownload::SetError(std::string text) {
    Detail::LockGuard lock(mutex_);
    error_ = std::move(text);
}

void VornDownload::MarkStarted() { running_.store(true, std::memory_order_release); }

void VornDownload::ResetForRetry() {
    buffered_ = 0;
    inFlight_ = 0;
    SetError({});
    failedForGood_.store(false);
    cancel_.store(false);
}

void VornDownload::Stop() {
    cancel_.store(true);
    CloseWrite();
}

void VornDownload::CloseWrite() {
    Detail::LockGuard lock(mutex_);
    if (request_) request_->Abort();
}

void VornDownload::Run(PartStream* stream, Detail::FileWriter* fileWriter) {
    writer = stream;
    fileWriter_ = fileWriter;
    try {
        blocks_ = std::make_unique<Detail::WriteBlock[]>(WriteBlocks);
        for (int i = 0; i < WriteBlocks; ++i) blocks_[i].data.resize(WriteBufferSize);
        // A part whose bytes have all arrived needs no request.
        if (downloadedLength.load() >= len)
            isDownloadFinished.store(true);
        else
            Downloading();
    } catch (const PermanentError& e) {
        buffered_ = 0;  // bytes of a file that changed are of no use
        CloseWrite();
        failedForGood_.store(true, std::memory_order_release);
        SetError(e.what());
    } catch (const std::exception& e) {
        CloseWrite();
        // A write that failed is the cause to name: the bytes cannot land, whatever the network did.
        std::string writeFailure = KeepReceived();
        SetError(!writeFailure.empty() ? writeFailure : e.what()[0] ? e.what() : "transfer failed");
    } catch (...) {
        CloseWrite();
        std::string writeFailure = KeepReceived();
        SetError(!writeFailure.empty() ? writeFailure : "transfer failed");
    }
    // Nothing of this attempt is in writing once the scheduler may take its stream back.
    try {
        Settle();
    } catch (...) {
    }
    blocks_.reset();
    buffered_ = 0;
    running_.store(false, std::memory_order_release);
}

std::string VornDownload::KeepReceived() {
    // What arrived before a failure is kept, so that the next attempt resumes after it.
    try {
        Flush();
        Settle();
    } catch (const std::exception& e) {
        buffered_ = 0;
        return e.what()[0] ? e.what() : "write failed";
    } catch (...) {
        buffered_ = 0;
        return "write failed";
    }
    return {};
}

void VornDownload::CheckResponse(Engine::Net::BlockingRequest& request, std::int64_t first, std::int64_t last) const {
    int status = request.Status();
    if (status == 200) {
        // An unranged answer is the whole file: usable only when the whole file was asked for.
        if (first != 0 || last != fileSize_ - 1)
            throw PermanentError("server ignored the range request (status 200)");
        std::int64_t length = request.ContentLength();
        if (length >= 0 && length != fileSize_)
            throw PermanentError("file size changed: " + std::to_string(length) + " instead of " + std::to_string(fileSize_));
        return;
    }
    if (status != 206) throw std::runtime_error("unexpected status " + std::to_string(status));
    auto header = request.ResponseHeader("Content-Range");
    std::int64_t a = 0, b = 0, total = 0;
    if (!header || !Detail::ParseContentRange(*header, a, b, total))
        throw std::runtime_error("missing or malformed Content-Range");
    if (a != first || b < a || b > last)
        throw std::runtime_error("Content-Range " + *header + " does not match the range asked for");
    if (total != fileSize_)
        throw PermanentError("file size changed: Content-Range " + *header);
}

void VornDownload::Downloading() {
    const std::int64_t first = offset + downloadedLength.load();
    const std::int64_t last = offset + len - 1;
    auto request = host_.CreateWebRequest(url);
    request->SetReadWriteTimeoutMs(Detail::ReadWriteTimeOut());
    request->SetResponseTimeoutMs(Detail::TimeOutWait());
    request->SetRange(first, last);
    request->SetReceiveBufferSize(ReceiveBufferSize);
    // The slot is filled, and its clearing armed, under the lock that guards it.
    std::optional<Engine::Net::ClearRequestOnExit<Detail::Mutex>> forget;
    {
        Detail::LockGuard lock(mutex_);
        if (cancel_.load()) throw std::runtime_error("aborted");
        request_ = request.get();
        forget.emplace(mutex_, request_);
    }

    if (!request->Send()) throw std::runtime_error(request->ErrorText());
    CheckResponse(*request, first, last);
    while (!isDownloadFinished.load()) {
        while (VornDownloadConfig::LimitSpeed.load() && host_.IsNeedLimitDown()) {
            if (cancel_.load()) throw std::runtime_error("aborted");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (cancel_.load()) throw std::runtime_error("aborted");
        if (ReadToEnd(*request)) {
            // The range is in and nothing past it was read; a body declared longer than the range
            // is a failed attempt, though the range's own bytes are kept.
            const std::int64_t declared = request->ContentLength();
            if (declared > last - first + 1)
                throw std::runtime_error("the body is longer than the range: " + std::to_string(declared) +
                                         " bytes declared for bytes " + std::to_string(first) + "-" + std::to_string(last));
            isDownloadFinished.store(true);
        }
    }
    request->Close();
}

bool VornDownload::ReadToEnd(Engine::Net::BlockingRequest& request) {
    // Each byte of the part is in one place: written (downloadedLength), in a block in writing
    // (inFlight_) or in the block being filled (buffered_).
    const std::int64_t remaining =
        len - downloadedLength.load() - static_cast<std::int64_t>(inFlight_) - static_cast<std::int64_t>(buffered_);
    // The part's bytes are in: never read (or write) past its end.
    if (remaining <= 0) {
        Flush();
        Settle();
        return true;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, ReadBufferSize));
    std::int64_t n = request.ReadBody(Filling() + buffered_, want);
    if (n < 0) throw std::runtime_error(request.ErrorText().empty() ? "read failed" : request.ErrorText());
    if (n == 0)
        throw std::runtime_error("body ended after " + std::to_string(len - remaining) + " of " + std::to_string(len) + " bytes");
    buffered_ += static_cast<std::size_t>(n);
    if (OnReceive) OnReceive(n);
    if (buffered_ + ReadBufferSize > WriteBufferSize) Flush();
    return false;
}

void VornDownload::Flush() {
    if (buffered_ == 0) return;
    Detail::WriteBlock& block = blocks_[filling_];
    block.size = buffered_;
    block.fd = writer->fd.get();
    block.position = writer->position;
    buffered_ = 0;  // bytes that cannot be written are fetched again by the next attempt
    writer->position += static_cast<std::int64_t>(block.size);
    if (!fileWriter_) {
        Detail::WritePartBytes(block.fd, block.data.data(), block.size, block.position);
        Count(block);
        return;
    }
    fileWriter_->Post(block);
    inFlight_ += block.size;
    ++inWriting_;
    filling_ = (filling_ + 1) % WriteBlocks;
    if (inWriting_ == WriteBlocks) {
        // The next block to fill is still in writing. The writer takes blocks in the order
        // handed over, so once the last one is written the ring is free: one wake-up for the
        // whole ring rather than one per block.
        fileWriter_->Wait(blocks_[(filling_ + WriteBlocks - 1) % WriteBlocks]);
        Settle();
    }
}

std::uint8_t* VornDownload::Filling() { return blocks_[filling_].data.data(); }

void VornDownload::SettleOldest() {
    auto oldest = [&]() -> Detail::WriteBlock& { return blocks_[(filling_ + WriteBlocks - inWriting_--) % WriteBlocks]; };
    Detail::WriteBlock& block = oldest();
    const std::string failure = fileWriter_->Wait(block);
    inFlight_ -= block.size;
    if (failure.empty()) {
        Count(block);
        return;
    }
    // Blocks after a failed one are not counted: what is counted is always written without a gap.
    while (inWriting_ > 0) fileWriter_->Wait(oldest());
    inFlight_ = 0;
    throw std::runtime_error(failure);
}

void VornDownload::Count(const Detail::WriteBlock& block) {
    if (crcOn_) crc_ = libdeflate_crc32(crc_, block.data.data(), block.size);
    downloadedLength.fetch_add(static_cast<std::int64_t>(block.size));
}

void VornDownload::EnableCrc() {
    crcOn_ = true;
    crc_ = 0;
    crcStart_ = downloadedLength.load();
}

void VornDownload::Settle() {
    while (inWriting_ > 0) SettleOldest();
}

}  // namespace VornSys::Download

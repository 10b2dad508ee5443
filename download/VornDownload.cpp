#include "download/VornDownload.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "download/DownloadTypes.h"
#include "download/DownloadUtil.h"
#include "download/VornDownloadManager.h"
#include "engine/net/BlockingRequest.h"

namespace VornSys::Download {
namespace {

// A failure that no retry can mend.
struct PermanentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "bytes FIRST-LAST/TOTAL"
bool ParseContentRange(std::string_view text, std::int64_t& first, std::int64_t& last, std::int64_t& total) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.substr(0, 6) != "bytes ") return false;
    text.remove_prefix(6);
    auto number = [&](std::int64_t& out, char end) {
        const char* b = text.data();
        const char* e = text.data() + text.size();
        auto r = std::from_chars(b, e, out);
        if (r.ec != std::errc() || out < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(r.ptr - b));
        if (end == 0) {
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
            return text.empty();
        }
        if (text.empty() || text.front() != end) return false;
        text.remove_prefix(1);
        return true;
    };
    return number(first, '-') && number(last, '/') && number(total, 0);
}

}  // namespace

PartStream::~PartStream() {
    if (fd >= 0) ::close(fd);
}

VornDownload::VornDownload(std::string url_, std::int64_t downloadedLength_, std::int64_t offset_, std::int64_t len_,
                           int partNum_, std::int64_t fileSize)
    : url(std::move(url_)), offset(offset_), len(len_), partNum(partNum_), downloadedLength(downloadedLength_),
      fileSize_(fileSize), _readBuffer(ReadBufferSize) {}

VornDownload::~VornDownload() = default;

std::string VornDownload::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void VornDownload::SetError(std::string text) {
    std::lock_guard lock(mutex_);
    error_ = std::move(text);
}

void VornDownload::MarkStarted() { running_.store(true, std::memory_order_release); }

void VornDownload::ResetForRetry() {
    SetError({});
    failedForGood_.store(false);
    cancel_.store(false);
}

void VornDownload::Stop() {
    cancel_.store(true);
    CloseWrite();
}

void VornDownload::CloseWrite() {
    std::lock_guard lock(mutex_);
    if (request_) request_->Abort();
}

void VornDownload::Run(PartStream* stream) {
    writer = stream;
    try {
        // A part whose bytes have all arrived needs no request.
        if (downloadedLength.load() >= len)
            isDownloadFinished.store(true);
        else
            Downloading();
    } catch (const PermanentError& e) {
        CloseWrite();
        failedForGood_.store(true, std::memory_order_release);
        SetError(e.what());
    } catch (const std::exception& e) {
        CloseWrite();
        SetError(e.what()[0] ? e.what() : "transfer failed");
    } catch (...) {
        CloseWrite();
        SetError("transfer failed");
    }
    running_.store(false, std::memory_order_release);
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
    if (!header || !ParseContentRange(*header, a, b, total))
        throw std::runtime_error("missing or malformed Content-Range");
    if (a != first || b < a || b > last)
        throw std::runtime_error("Content-Range " + *header + " does not match the range asked for");
    if (total != fileSize_)
        throw PermanentError("file size changed: Content-Range " + *header);
}

void VornDownload::Downloading() {
    const std::int64_t first = offset + downloadedLength.load();
    const std::int64_t last = offset + len - 1;
    auto request = VornDownloadManager::CreateWebRequest(url);
    request->SetReadWriteTimeoutMs(VornDownloadConfig::EffectiveReadWriteTimeOut());
    request->SetResponseTimeoutMs(VornDownloadConfig::EffectiveTimeOutWait());
    request->SetRange(first, last);
    {
        std::lock_guard lock(mutex_);
        if (cancel_.load()) throw std::runtime_error("aborted");
        request_ = request.get();
    }
    struct Forget {
        VornDownload* self;
        ~Forget() {
            std::lock_guard lock(self->mutex_);
            self->request_ = nullptr;
        }
    } forget{this};

    if (!request->Send()) throw std::runtime_error(request->ErrorText());
    CheckResponse(*request, first, last);
    while (!isDownloadFinished.load()) {
        while (VornDownloadConfig::LimitSpeed.load() && VornDownloadManager::IsNeedLimitDown()) {
            if (cancel_.load()) throw std::runtime_error("aborted");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (cancel_.load()) throw std::runtime_error("aborted");
        if (ReadToEnd(*request)) isDownloadFinished.store(true);
    }
    request->Close();
}

bool VornDownload::ReadToEnd(Engine::Net::BlockingRequest& request) {
    const std::int64_t remaining = len - downloadedLength.load();
    // The part's bytes are in: never read (or write) past its end.
    if (remaining <= 0) return true;
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, ReadBufferSize));
    std::int64_t n = request.ReadBody(_readBuffer.data(), want);
    if (n < 0) throw std::runtime_error(request.ErrorText().empty() ? "read failed" : request.ErrorText());
    if (n == 0)
        throw std::runtime_error("body ended after " + std::to_string(downloadedLength.load()) + " of " +
                                 std::to_string(len) + " bytes");
    Detail::WriteAt(writer->fd, _readBuffer.data(), static_cast<std::size_t>(n), writer->position);
    writer->position += n;
    downloadedLength.fetch_add(n);
    if (OnReceive) OnReceive(n);
    return false;
}

}  // namespace VornSys::Download

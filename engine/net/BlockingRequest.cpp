#include "engine/net/BlockingRequest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/net/CurlCommon.h"

namespace Engine::Net {

using Detail::Clock;

namespace {

// Body bytes held ahead of the reader before the transfer is paused.
constexpr size_t kMaxBuffered = 64 * 1024;

int64_t MsSince(Clock::time_point from, Clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count();
}

// Connections per server endpoint, counted across every blocking request of the process (each
// drives its own multi handle, so curl's own per-host limit cannot span them).
constexpr int kMaxPerEndpoint = 100;

class EndpointSlots {
public:
    static EndpointSlots& Shared() {
        static EndpointSlots* slots = new EndpointSlots;  // outlives requests ending at exit
        return *slots;
    }
    // Waits for a slot; false when `give_up` says so first (checked at least every 50 ms).
    template <typename GiveUp>
    bool Acquire(const std::string& endpoint, GiveUp give_up) {
        std::unique_lock lock(mutex_);
        while (inUse_[endpoint] >= kMaxPerEndpoint) {
            if (give_up()) return false;
            freed_.wait_for(lock, std::chrono::milliseconds(50));
        }
        ++inUse_[endpoint];
        return true;
    }
    void Release(const std::string& endpoint) {
        {
            std::lock_guard lock(mutex_);
            auto it = inUse_.find(endpoint);
            if (it != inUse_.end() && --it->second <= 0) inUse_.erase(it);
        }
        freed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::unordered_map<std::string, int> inUse_;
};

// "scheme://host:port" of a url, or empty when curl cannot parse it.
std::string EndpointOf(const std::string& url) {
    const std::vector<std::string> p =
        Detail::UrlParts(url.c_str(), {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}, CURLU_DEFAULT_PORT);
    return p.empty() ? std::string() : p[0] + "://" + p[1] + ":" + p[2];
}

}  // namespace

struct BlockingRequest::Impl {
    // Set-up.
    std::string method = "GET";
    Detail::HeaderList headers;
    std::string userAgent;
    bool hasUserAgent = false;
    std::string range;
    int64_t responseTimeoutMs = 0;
    int64_t readWriteTimeoutMs = 0;
    bool http10 = false;
    bool followRedirects = true;
    size_t receiveBufferSize = 0;
    std::shared_ptr<CertificateHandler> certificateHandler;
    std::string refused;  // a set-up value that may not be sent

    // Transfer.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    Detail::Slist headerLines;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool sent = false;
    bool attached = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    bool paused = false;
    Clock::time_point sendStart;
    Clock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    std::atomic<bool>* abort = nullptr;
    std::string endpoint;  // holds a connection slot of this endpoint while not empty

    Detail::ResponseHead head;
    int64_t contentLength = -1;

    std::vector<char> buffer;
    size_t readPos = 0;

    size_t Buffered() const { return buffer.size() - readPos; }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        size_t length = size * count;
        if (self->abort->load(std::memory_order_relaxed)) return 0;
        self->lastActivity = Clock::now();
        if (self->head.Feed(std::string_view(data, length), self->followRedirects)) {
            curl_off_t cl = -1;
            if (curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl) == CURLE_OK) {
                self->contentLength = cl;
            }
        }
        return length;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        size_t length = size * count;
        if (self->abort->load(std::memory_order_relaxed)) return 0;
        if (self->Buffered() >= kMaxBuffered) {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (self->readPos > 0) {
            self->buffer.erase(self->buffer.begin(), self->buffer.begin() + static_cast<std::ptrdiff_t>(self->readPos));
            self->readPos = 0;
        }
        self->buffer.insert(self->buffer.end(), data, data + length);
        self->lastActivity = Clock::now();
        return length;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* self = static_cast<Impl*>(user);
        if (self->abort->load(std::memory_order_relaxed)) return 1;
        if (dlnow != self->lastDown || ulnow != self->lastUp) {
            self->lastDown = dlnow;
            self->lastUp = ulnow;
            self->lastActivity = Clock::now();
        }
        return 0;
    }

    void Detach() {
        if (easy) {
            // The connection closes here (it is never kept for reuse), before its slot is free.
            if (attached) curl_multi_remove_handle(multi, easy);
            attached = false;
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (!endpoint.empty()) {
            EndpointSlots::Shared().Release(endpoint);
            endpoint.clear();
        }
        headerLines.reset();
        buffer.clear();
        buffer.shrink_to_fit();
        readPos = 0;
    }
};

BlockingRequest::BlockingRequest(std::string url) : url_(std::move(url)), impl_(std::make_unique<Impl>()) {
    Detail::GlobalInit();
    impl_->abort = &abort_;
    impl_->multi = curl_multi_init();
}

BlockingRequest::~BlockingRequest() {
    impl_->Detach();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void BlockingRequest::SetMethod(std::string method) {
    std::string reason = Detail::CheckHeader(method, "");
    if (!reason.empty() && impl_->refused.empty()) impl_->refused = "Refused request method";
    impl_->method = std::move(method);
}

void BlockingRequest::SetHeader(std::string name, std::string value) {
    Detail::SetCheckedHeader(impl_->headers, impl_->refused, std::move(name), std::move(value));
}

void BlockingRequest::SetUserAgent(std::string userAgent) {
    std::string reason = Detail::CheckHeader("User-Agent", userAgent);
    if (!reason.empty()) {
        if (impl_->refused.empty()) impl_->refused = reason;
        return;
    }
    impl_->userAgent = std::move(userAgent);
    impl_->hasUserAgent = true;
}

void BlockingRequest::SetRange(int64_t first, int64_t last) {
    if (first < 0 || (last >= 0 && last < first)) {
        if (impl_->refused.empty()) impl_->refused = "Refused byte range";
        return;
    }
    impl_->range = std::to_string(first) + "-" + (last >= 0 ? std::to_string(last) : std::string());
}

void BlockingRequest::SetResponseTimeoutMs(int64_t ms) { impl_->responseTimeoutMs = std::max<int64_t>(0, ms); }
void BlockingRequest::SetReadWriteTimeoutMs(int64_t ms) { impl_->readWriteTimeoutMs = std::max<int64_t>(0, ms); }
void BlockingRequest::SetHttp10(bool http10) { impl_->http10 = http10; }
void BlockingRequest::SetFollowRedirects(bool follow) { impl_->followRedirects = follow; }
void BlockingRequest::SetReceiveBufferSize(size_t bytes) { impl_->receiveBufferSize = bytes; }
void BlockingRequest::SetCertificateHandler(std::shared_ptr<CertificateHandler> handler) {
    impl_->certificateHandler = std::move(handler);
}

bool BlockingRequest::Fail(RequestError error, std::string text) {
    if (error_ == RequestError::None) {
        error_ = error;
        errorText_ = std::move(text);
    }
    impl_->Detach();
    return false;
}

template <typename Ready>
bool BlockingRequest::Drive(Ready ready) {
    Impl& s = *impl_;
    const Clock::time_point waitStart = Clock::now();
    for (;;) {
        if (abort_.load()) return Fail(RequestError::Aborted, "Request aborted");
        int running = 0;
        CURLMcode mc = curl_multi_perform(s.multi, &running);
        if (mc != CURLM_OK) return Fail(RequestError::Connection, curl_multi_strerror(mc));
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(s.multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                s.done = true;
                s.result = msg->data.result;
            }
        }
        if (abort_.load()) return Fail(RequestError::Aborted, "Request aborted");
        if (s.done) {
            // A failure after the head reaches the reader once the bytes before it are read.
            if (s.result != CURLE_OK && (!s.head.complete || s.Buffered() == 0)) return FailFromCurl();
            if (!s.head.complete && !s.head.statusLine.empty()) s.head.complete = true;
            return true;
        }
        if (ready()) return true;

        const Clock::time_point now = Clock::now();
        int64_t waitMs = 100;
        if (!s.head.complete && s.responseTimeoutMs > 0) {
            int64_t left = s.responseTimeoutMs - MsSince(s.sendStart, now);
            if (left <= 0) {
                return Fail(RequestError::Timeout,
                            "Timeout: no response within " + std::to_string(s.responseTimeoutMs) + " ms");
            }
            waitMs = std::min(waitMs, left);
        }
        if (s.head.complete && s.readWriteTimeoutMs > 0) {
            // Time spent while the reader was away does not count as a stall.
            int64_t left = s.readWriteTimeoutMs - MsSince(std::max(s.lastActivity, waitStart), now);
            if (left <= 0) {
                return Fail(RequestError::Timeout,
                            "Timeout: no data moved for " + std::to_string(s.readWriteTimeoutMs) + " ms");
            }
            waitMs = std::min(waitMs, left);
        }
        mc = curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(std::max<int64_t>(1, waitMs)), nullptr);
        if (mc != CURLM_OK) return Fail(RequestError::Connection, curl_multi_strerror(mc));
    }
}

bool BlockingRequest::Send() {
    Impl& s = *impl_;
    if (s.sent) return Fail(RequestError::InvalidRequest, "Request already sent");
    s.sent = true;
    if (!s.refused.empty()) return Fail(RequestError::InvalidRequest, s.refused);
    if (!s.multi) return Fail(RequestError::Connection, "Out of memory");
    if (abort_.load()) return Fail(RequestError::Aborted, "Request aborted");
    s.easy = curl_easy_init();
    if (!s.easy) return Fail(RequestError::Connection, "Out of memory");
    CURL* e = s.easy;

    const Detail::RequestSetup setup{
        .transport = {.http10 = s.http10, .followRedirects = s.followRedirects, .certificateHandler = s.certificateHandler.get()},
        .url = url_.c_str(), .method = s.method, .headers = &s.headers, .errorBuffer = s.errorBuffer,
        .onHeader = &Impl::OnHeader, .onWrite = &Impl::OnWrite, .callbackData = &s};
    if (std::string error = Detail::SetUpNetworkRequest(e, setup, s.headerLines); !error.empty()) {
        return Fail(RequestError::InvalidRequest, std::move(error));
    }
    // One transfer per request: a connection kept alive would outlive the slot it was counted in.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    if (s.hasUserAgent) curl_easy_setopt(e, CURLOPT_USERAGENT, s.userAgent.c_str());
    if (!s.range.empty()) curl_easy_setopt(e, CURLOPT_RANGE, s.range.c_str());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (s.receiveBufferSize > 0) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(s.receiveBufferSize));

    s.sendStart = Clock::now();
    // A slot of the endpoint's connection limit; the wait counts towards the response time-out.
    if (std::string endpoint = EndpointOf(url_); !endpoint.empty()) {
        bool timedOut = false;
        const bool got = EndpointSlots::Shared().Acquire(endpoint, [&] {
            timedOut = s.responseTimeoutMs > 0 && MsSince(s.sendStart, Clock::now()) >= s.responseTimeoutMs;
            return abort_.load() || timedOut;
        });
        if (!got && timedOut)
            return Fail(RequestError::Timeout,
                        "Timeout: no response within " + std::to_string(s.responseTimeoutMs) + " ms");
        if (!got) return Fail(RequestError::Aborted, "Request aborted");
        s.endpoint = std::move(endpoint);
    }
    if (curl_multi_add_handle(s.multi, e) != CURLM_OK) return Fail(RequestError::Connection, "Could not start the transfer");
    s.attached = true;
    s.lastActivity = Clock::now();

    if (!Drive([&] { return s.head.complete; })) return false;
    if (s.head.statusLine.empty()) {
        return Fail(RequestError::Connection, "No response from server");
    }
    if (s.head.status >= 400) {
        std::string line = s.head.statusLine;
        if (s.easy) {
            curl_multi_remove_handle(s.multi, s.easy);
            s.attached = false;
        }
        return Fail(RequestError::Protocol, line);
    }
    return true;
}

int64_t BlockingRequest::ReadBody(void* out, size_t max) {
    Impl& s = *impl_;
    if (Failed()) return -1;
    if (!s.sent || max == 0) return 0;
    if (s.Buffered() == 0) {
        if (s.done && s.result != CURLE_OK && s.easy) return FailFromCurl() ? 0 : -1;
        if (s.done || !s.easy) return 0;
        if (!Drive([&] { return s.Buffered() > 0; })) return -1;
        if (s.Buffered() == 0) return 0;  // transfer ended
    }
    size_t n = std::min(max, s.Buffered());
    std::memcpy(out, s.buffer.data() + s.readPos, n);
    s.readPos += n;
    if (s.readPos == s.buffer.size()) {
        s.buffer.clear();
        s.readPos = 0;
        if (s.paused && s.easy) {
            s.paused = false;
            // May deliver the held-back bytes at once, through OnWrite.
            CURLcode rc = curl_easy_pause(s.easy, CURLPAUSE_CONT);
            if (rc != CURLE_OK && !abort_.load()) {
                Fail(RequestError::Connection, Detail::CurlErrorText(rc, s.errorBuffer));
            }
        }
    }
    return static_cast<int64_t>(n);
}

bool BlockingRequest::FailFromCurl() {
    Impl& s = *impl_;
    RequestError kind = RequestError::Connection;
    if (s.result == CURLE_OPERATION_TIMEDOUT) kind = RequestError::Timeout;
    if (s.result == CURLE_UNSUPPORTED_PROTOCOL || s.result == CURLE_URL_MALFORMAT) kind = RequestError::InvalidRequest;
    return Fail(kind, Detail::CurlErrorText(s.result, s.errorBuffer));
}

void BlockingRequest::Close() { impl_->Detach(); }

void BlockingRequest::Abort() {
    abort_.store(true);
    if (impl_->multi) curl_multi_wakeup(impl_->multi);
}

int BlockingRequest::Status() const { return impl_->head.status; }
const std::string& BlockingRequest::StatusLine() const { return impl_->head.statusLine; }
const std::vector<std::pair<std::string, std::string>>& BlockingRequest::ResponseHeaders() const {
    return impl_->head.headers;
}
std::optional<std::string> BlockingRequest::ResponseHeader(const std::string& name) const {
    return impl_->head.Find(name);
}
int64_t BlockingRequest::ContentLength() const { return impl_->contentLength; }

}  // namespace Engine::Net

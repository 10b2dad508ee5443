#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Export.h"
#include "engine/net/CertificateHandler.h"

namespace Engine::Net {

enum class RequestError {
    None,
    InvalidRequest,  // refused set-up (header, range, method), bad url, or a scheme other than http(s)
    Connection,      // connect, TLS, certificate, transport or read failure
    Timeout,         // no response head in time, or no byte moved in time
    Protocol,        // the server answered with an HTTP error status (400 or above)
    Aborted,         // Abort() was called
};

// One HTTP request whose transfer runs on the calling thread (a worker): Send() blocks until the
// response head has arrived, ReadBody() pulls the body. At most a small, fixed amount of body is
// buffered ahead of the reader. Every member is for the owning thread except Abort().
class VORN_ENGINE_API BlockingRequest {
public:
    explicit BlockingRequest(std::string url);
    ~BlockingRequest();
    BlockingRequest(const BlockingRequest&) = delete;
    BlockingRequest& operator=(const BlockingRequest&) = delete;

    // Set-up, before Send().
    void SetMethod(std::string method);  // "GET" by default; "HEAD" sends no body request
    // Adds a header, or replaces the value of one of the same name; sent in insertion order.
    void SetHeader(std::string name, std::string value);
    void SetUserAgent(std::string userAgent);
    // Inclusive byte range; last < 0 asks for everything from `first`.
    void SetRange(int64_t first, int64_t last);
    // Fails when the response head has not arrived within this time after Send(); 0: no limit.
    void SetResponseTimeoutMs(int64_t ms);
    // Fails when, once the head has arrived, no byte moves for this long while the reader
    // waits; 0: no limit. There is never a limit on the whole transfer.
    void SetReadWriteTimeoutMs(int64_t ms);
    void SetHttp10(bool http10);
    void SetFollowRedirects(bool follow);
    // Bytes the transport receives in one go (curl's receive buffer); 0 keeps its default. A
    // larger one means fewer receive calls for a fast, long body, at that much memory per request.
    void SetReceiveBufferSize(size_t bytes);
    // Asked about the server certificate after verification has passed; kept alive by the request.
    void SetCertificateHandler(std::shared_ptr<CertificateHandler> handler);

    // Blocks until the response head is in (true) or the request failed (false). A status of
    // 400 or above fails with RequestError::Protocol; Status() and the headers stay readable.
    bool Send();

    // Reads up to `max` bytes of the body: the count read, 0 at the end, -1 on failure.
    int64_t ReadBody(void* buffer, size_t max);

    // Ends the transfer and releases the connection; the request keeps its results.
    void Close();

    // Any thread: ends the transfer promptly; a blocked Send() or ReadBody() then fails.
    void Abort();

    const std::string& Url() const { return url_; }
    int Status() const;
    const std::string& StatusLine() const;
    const std::vector<std::pair<std::string, std::string>>& ResponseHeaders() const;
    std::optional<std::string> ResponseHeader(const std::string& name) const;
    // From the response head; -1 when the server sent none.
    int64_t ContentLength() const;

    bool Failed() const { return error_ != RequestError::None; }
    RequestError Error() const { return error_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    struct Impl;
    bool Fail(RequestError error, std::string text);
    bool FailFromCurl();
    template <typename Ready>
    bool Drive(Ready ready);

    std::string url_;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> abort_{false};
    RequestError error_ = RequestError::None;
    std::string errorText_;
};

// Empties, when the scope that runs a request ends, the slot through which another thread may
// Abort() it; under the lock that guards the slot, so no Abort() reaches a request that is gone.
template <typename Mutex>
class ClearRequestOnExit {
public:
    ClearRequestOnExit(Mutex& mutex, BlockingRequest*& slot) : mutex_(mutex), slot_(slot) {}
    ~ClearRequestOnExit() {
        std::lock_guard lock(mutex_);
        slot_ = nullptr;
    }
    ClearRequestOnExit(const ClearRequestOnExit&) = delete;
    ClearRequestOnExit& operator=(const ClearRequestOnExit&) = delete;

private:
    Mutex& mutex_;
    BlockingRequest*& slot_;
};

}  // namespace Engine::Net

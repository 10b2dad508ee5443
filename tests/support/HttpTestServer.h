#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/TlsTestCertificates.h"

namespace VornTest {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Per-path behaviour of the test server. Defaults serve the resource plainly.
struct HttpRule {
    enum class Length { Fixed, Chunked, CloseDelimited };

    int status = 0;                      // answer this status with `body` (or empty) instead of the resource
    std::optional<std::string> body;     // a fixed body for the path (status 200 unless `status` is set)
    int delayMs = 0;                     // wait before the response head
    int failFirst = 0;                   // the first N requests of the path get `failStatus`
    int failStatus = 500;
    int64_t dropAfterBytes = -1;         // close the connection after this many body bytes
    int dropFirstPerRange = 0;           // ...only in the first N answers for each range end (0: in every answer)
    bool ignoreRange = false;            // answer a range request with the whole resource (200)
    Length length = Length::Fixed;       // Content-Length, chunked, or no length and close
    int64_t stallAfterBytes = -1;        // stop sending for `stallMs` after this many body bytes
    int stallMs = 0;
    size_t trickleBytes = 0;             // send the body in writes of this size...
    int tricklePauseMs = 0;              // ...with this pause after each write
    int64_t corruptOffset = -1;          // flip the bits of the resource byte at this offset
    int64_t appendBytes = 0;             // send this many 'X' bytes after the body, counted in its length
    int64_t laterStartBytes = 0;         // answer a range this many bytes later than asked (Content-Range too)...
    int laterStartFirst = 0;             // ...in the first N requests of the path
    HttpHeaders extraHeaders;            // added to the response head
    bool interimContinue = false;        // an interim "HTTP/1.1 100 Continue" head first (before `delayMs`)
};

struct RecordedRequest {
    std::string method;
    std::string target;   // as sent: path and query
    std::string path;     // without the query
    std::string version;  // "HTTP/1.1", "HTTP/1.0"
    HttpHeaders headers;  // in the order received
    std::string body;
    bool tls = false;

    std::optional<std::string> Header(std::string_view name) const;
    size_t HeaderCount(std::string_view name) const;
    std::string Range() const { return Header("Range").value_or(""); }
};

// A loopback HTTP/1.1 server on 127.0.0.1 and an ephemeral port, one thread per connection, with
// fault knobs per path and a request log. Thread-safe. Bytes are written exactly as the rules say,
// which is why it speaks HTTP over its own sockets rather than through a server library.
class HttpTestServer {
public:
    HttpTestServer();                               // plain http, started
    explicit HttpTestServer(const TlsIdentity& tls);  // https with this certificate, started
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void Stop();  // closes every connection and joins every thread; idempotent

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (https for a TLS server); `host` replaces 127.0.0.1.
    std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;

    // Resources: registered bodies first, then files under the folder (no ".." paths).
    void ServeFolder(std::filesystem::path root);
    void AddFile(std::string path, std::string bytes, std::string contentType = "application/octet-stream");
    void SetRule(std::string path, HttpRule rule);
    void ClearRules();
    // Ends the stalls under way and skips every later one until the rules next change, so a test
    // can hold transfers at their stall point and let them go when it is ready.
    void EndStalls();

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsFor(std::string_view path) const;
    size_t RequestCount(std::string_view path) const;
    int PeakConcurrent() const;
    // Connections accepted whose serving thread has not seen them closed yet.
    int OpenConnections() const;
    void ClearLog();

private:
    struct Connection;
    struct Resource {
        std::string bytes;
        std::string contentType;
    };
    void Start();
    void AcceptLoop();
    void Serve(std::shared_ptr<Connection> connection);
    // Returns false when the connection must be closed.
    bool Respond(Connection& c, const RecordedRequest& request, size_t priorCount);
    bool SleepMs(int ms);  // false when stopping
    bool StallMs(int ms);  // false when stopping; ends early on EndStalls
    bool Stopping() const;

    std::optional<TlsIdentity> tlsIdentity_;
    void* sslCtx_ = nullptr;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    bool stallsEnded_ = false;
    std::filesystem::path root_;
    std::map<std::string, Resource, std::less<>> files_;
    std::map<std::string, HttpRule, std::less<>> rules_;
    std::vector<RecordedRequest> log_;
    std::map<std::string, size_t, std::less<>> counts_;
    std::map<std::string, size_t, std::less<>> rangeCounts_;  // answers per path and range end
    int inFlight_ = 0;
    int peak_ = 0;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::thread> threads_;
};

}  // namespace VornTest

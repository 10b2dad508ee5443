/*
 * Runs a small HTTP server on a loopback port, plain or over TLS, whose answers a test can bend
 * path by path. One thread accepts connections and gives each its own thread, which reads requests
 * in turn, logs them and has Respond answer from a rule, an added file or the served folder. One
 * mutex guards the log, counters, rules and connection lists; Respond copies what it needs under
 * it and writes to the socket without it. Stop wakes every blocked thread by shutting the sockets
 * down and signalling the condition variable, then joins them.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace VornTest {
namespace {

// Tested before each further read while the blank line is still missing, so a head can exceed this
// by up to one read buffer.
constexpr size_t kMaxHead = 64 * 1024;
// A longer announced body closes the connection without an answer.
constexpr size_t kMaxBody = 64 * 1024 * 1024;

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which a plain char above
        // 0x7F can have.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Returns a view into the caller's text. The carriage return is trimmed at the end because getline
// splits at the line feed and leaves it there.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Accepts only a complete, non-negative decimal number. out may have been written even when this
// returns false ("12x" leaves 12), so callers must go by the result.
bool ParseInt(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

// One "bytes=a-b", "bytes=a-" or "bytes=-n"; false for anything else (then the range is ignored).
bool ParseRange(std::string_view header, int64_t size, int64_t& first, int64_t& last, bool& satisfiable) {
    header = Trim(header);
    if (header.substr(0, 6) != "bytes=") return false;
    std::string_view value = header.substr(6);
    if (value.find(',') != std::string_view::npos) return false;
    size_t dash = value.find('-');
    if (dash == std::string_view::npos) return false;
    std::string_view a = Trim(value.substr(0, dash)), b = Trim(value.substr(dash + 1));
    int64_t x = 0, y = 0;
    if (a.empty()) {
        // A suffix of zero bytes counts as malformed, so the range is ignored instead of being
        // answered with 416.
        if (!ParseInt(b, y) || y == 0) return false;
        // With size 10, "bytes=-3" gives 7 to 9, and "bytes=-20" is held at 0 and gives the whole
        // content.
        first = std::max<int64_t>(0, size - y);
        last = size - 1;
    } else {
        if (!ParseInt(a, x)) return false;
        if (!b.empty() && (!ParseInt(b, y) || y < x)) return false;
        first = x;
        // An end past the content is pulled in: with size 10, "bytes=4-99" gives 4 to 9.
        last = b.empty() ? size - 1 : std::min(y, size - 1);
    }
    // A well-formed range can still miss the content. With size 10, "bytes=10-" returns true with
    // satisfiable false, which leads to 416; returning false leads to the full answer.
    satisfiable = size > 0 && first < size;
    return true;
}

}  // namespace

// The first header of that name wins, compared without regard to case.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (IEquals(n, name)) return v;
    }
    return std::nullopt;
}

size_t RecordedRequest::HeaderCount(std::string_view name) const {
    return static_cast<size_t>(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return IEquals(h.first, name); }));
}

// One client connection, shared by the server's list and the thread that serves it. The socket is
// closed only when the last reference goes, so a descriptor still in the list can't have been
// reused when Stop shuts it down.
struct HttpTestServer::Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    // Bytes received but not yet consumed. What follows one request stays here as the beginning of
    // the next.
    std::string in;
    // Set by the serving thread as its last act on the connection and read by others, hence
    // atomic.
    std::atomic<bool> finished{false};

    ~Connection() {
        // SSL_set_fd leaves ownership of the descriptor here, so freeing the session doesn't close
        // it.
        if (ssl) SSL_free(ssl);
        if (fd >= 0) ::close(fd);
    }

    // End of stream and errors both come back as -1; callers stop reading in either case.
    long RawRead(char* buf, size_t n) {
        if (ssl) {
            int r = SSL_read(ssl, buf, static_cast<int>(std::min<size_t>(n, 1 << 30)));
            return r > 0 ? r : -1;
        }
        for (;;) {
            ssize_t r = ::recv(fd, buf, n, 0);
            if (r < 0 && errno == EINTR) continue;
            return r > 0 ? static_cast<long>(r) : -1;
        }
    }

    bool Fill() {
        char buf[16384];
        long r = RawRead(buf, sizeof buf);
        if (r <= 0) return false;
        in.append(buf, static_cast<size_t>(r));
        return true;
    }

    // Loops because one send may take only part of the data. False means that the peer can no
    // longer be written to.
    bool Write(std::string_view data) {
        while (!data.empty()) {
            if (ssl) {
                int r = SSL_write(ssl, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 30)));
                if (r <= 0) return false;
                data.remove_prefix(static_cast<size_t>(r));
            } else {
                ssize_t r = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) return false;
                data.remove_prefix(static_cast<size_t>(r));
            }
        }
        return true;
    }

    // Ends the sending side only, after the TLS closing alert, so the client can read everything
    // sent and then sees a proper end.
    void CloseGracefully() {
        if (ssl) SSL_shutdown(ssl);
        ::shutdown(fd, SHUT_WR);
    }
    // Cuts both directions without the TLS closing alert, which is how a client sees a broken
    // transfer.
    void Drop() { ::shutdown(fd, SHUT_RDWR); }
};

HttpTestServer::HttpTestServer() { Start(); }

HttpTestServer::HttpTestServer(const TlsIdentity& tls) : tlsIdentity_(tls) { Start(); }

HttpTestServer::~HttpTestServer() {
    // The threads create their sessions from the TLS context, so they must be gone before it is
    // freed.
    Stop();
    if (sslCtx_) SSL_CTX_free(static_cast<SSL_CTX*>(sslCtx_));
}

void HttpTestServer::Start() {
    // A plain send suppresses the signal by flag, but SSL_write has no such flag: without this, a
    // client that hangs up could end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (tlsIdentity_) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx) throw std::runtime_error("HttpTestServer: SSL_CTX_new");
        sslCtx_ = ctx;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        BIO* keyBio = BIO_new_mem_buf(tlsIdentity_->privateKeyPem.data(), static_cast<int>(tlsIdentity_->privateKeyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        BIO_free(keyBio);
        BIO* certBio = BIO_new_mem_buf(tlsIdentity_->certificatePem.data(), static_cast<int>(tlsIdentity_->certificatePem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        bool ok = cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
        // Certificates after the server's own are the chain it presents, in that order.
        while (X509* issuer = ok ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr) {
            // On success the context owns the issuer, so it is freed here only on failure.
            // Clearing ok also ends the loop.
            if (SSL_CTX_add0_chain_cert(ctx, issuer) != 1) {
                X509_free(issuer);
                ok = false;
            }
        }
        ERR_clear_error();  // the read that found no further certificate
        BIO_free(certBio);
        // The context took its own references to the certificate and the key, so these are
        // released whether or not it accepted them.
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!ok) throw std::runtime_error("HttpTestServer: bad TLS identity");
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("HttpTestServer: socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which is read back below, so several servers can
    // run side by side.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 128) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("HttpTestServer: bind/listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the loop uses the listening socket at once.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

bool HttpTestServer::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

// Later calls return at once. The flag is never cleared, so a stopped server can't be started
// again.
void HttpTestServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        // Makes blocked reads and writes in the serving threads return. The sockets themselves
        // stay open until their last reference goes.
        for (auto& c : connections_) ::shutdown(c->fd, SHUT_RDWR);
    }
    stopCv_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    // The accepting thread is joined before the descriptor is closed, so it can't call accept on a
    // number that has been reused. After this no new serving thread can appear.
    if (acceptThread_.joinable()) acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // The threads are joined without the mutex, because Serve takes it to log and count;
        // joining under it would deadlock.
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    std::lock_guard lock(mutex_);
    connections_.clear();
}

void HttpTestServer::AcceptLoop() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a client that gave up while queued isn't the end. Other
            // errors end the loop, including the one that Stop causes by shutting the socket down.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // Turns off the delay that gathers small writes, so trickled pieces go out when they are
        // written.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        // Taken before the flag is tested: a connection is either in the list when Stop shuts the
        // sockets down or is discarded here.
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // the connection closes with its last reference
        // Reap the threads of closed connections.
        for (size_t i = 0; i < connections_.size();) {
            if (connections_[i]->finished.load()) {
                // threads_ and connections_ run in parallel, so both lose the same index. Joining
                // under the mutex can't deadlock here, because a thread that has set finished
                // takes no lock any more.
                threads_[i].join();
                threads_.erase(threads_.begin() + static_cast<std::ptrdiff_t>(i));
                connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        connections_.push_back(connection);
        threads_.emplace_back([this, connection] { Serve(connection); });
    }
}

// Waits the full time and returns true, or returns false as soon as the server stops.
bool HttpTestServer::SleepMs(int ms) {
    std::unique_lock lock(mutex_);
    stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    return !stopping_;
}

// Like SleepMs, but EndStalls also ends it. The result is then still true, so the transfer goes on
// instead of being given up.
bool HttpTestServer::StallMs(int ms) {
    std::unique_lock lock(mutex_);
    stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_ || stallsEnded_; });
    return !stopping_;
}

void HttpTestServer::Serve(std::shared_ptr<Connection> c) {
    // Marks the connection finished on every way out of the function, so that it can be reaped.
    struct Done {
        Connection& c;
        ~Done() { c.finished.store(true); }
    } done{*c};
    if (sslCtx_) {
        c->ssl = SSL_new(static_cast<SSL_CTX*>(sslCtx_));
        if (!c->ssl) return;
        SSL_set_fd(c->ssl, c->fd);
        // A client that refuses the certificate ends here, so no request is logged for it.
        if (SSL_accept(c->ssl) <= 0) {
            ERR_clear_error();
            return;
        }
    }
    for (;;) {
        size_t end;
        while ((end = c->in.find("\r\n\r\n")) == std::string::npos) {
            if (c->in.size() > kMaxHead || !c->Fill()) return;
        }
        std::string head = c->in.substr(0, end);
        // Removes the head and its blank line, and keeps anything the client has already sent
        // after them.
        c->in.erase(0, end + 4);

        RecordedRequest request;
        request.tls = c->ssl != nullptr;
        std::istringstream lines(head);
        std::string line;
        std::getline(lines, line);
        {
            std::istringstream first(std::string(Trim(line)));
            first >> request.method >> request.target >> request.version;
        }
        if (request.method.empty() || request.target.empty()) return;
        while (std::getline(lines, line)) {
            std::string_view l = Trim(line);
            size_t colon = l.find(':');
            if (colon == std::string_view::npos) continue;
            request.headers.emplace_back(std::string(Trim(l.substr(0, colon))), std::string(Trim(l.substr(colon + 1))));
        }
        // Rules, files and counters go by the path without its query: "/a?b=1" is looked up as
        // "/a", while target keeps the full text.
        request.path = request.target.substr(0, request.target.find('?'));
        int64_t contentLength = 0;
        if (auto cl = request.Header("Content-Length")) {
            if (!ParseInt(*cl, contentLength) || static_cast<uint64_t>(contentLength) > kMaxBody) return;
        }
        // A client that sends this header waits for the interim answer before its body, so the
        // answer must go out before the body is read.
        if (auto expect = request.Header("Expect"); expect && IEquals(*expect, "100-continue") && contentLength > 0) {
            if (!c->Write("HTTP/1.1 100 Continue\r\n\r\n")) return;
        }
        while (c->in.size() < static_cast<size_t>(contentLength)) {
            if (!c->Fill()) return;
        }
        request.body = c->in.substr(0, static_cast<size_t>(contentLength));
        c->in.erase(0, static_cast<size_t>(contentLength));

        size_t prior = 0;
        {
            std::lock_guard lock(mutex_);
            // Logged before the answer starts, so a test can see a request whose answer is stalled
            // or dropped. prior is the number of earlier requests for the path, 0 for the first.
            log_.push_back(request);
            prior = counts_[request.path]++;
            peak_ = std::max(peak_, ++inFlight_);
        }
        bool keep = Respond(*c, request, prior);
        {
            std::lock_guard lock(mutex_);
            // Counted down before the result is looked at, so a dropped answer doesn't stay in
            // flight.
            --inFlight_;
        }
        if (!keep) return;
        auto connectionHeader = request.Header("Connection");
        bool wantsClose = connectionHeader && IEquals(*connectionHeader, "close");
        bool keepAlive10 = connectionHeader && IEquals(*connectionHeader, "keep-alive");
        // HTTP/1.0 closes unless asked to keep the connection; later versions keep it unless asked
        // to close.
        if (wantsClose || (request.version == "HTTP/1.0" && !keepAlive10)) {
            c->CloseGracefully();
            return;
        }
    }
}

// Picks the content in a fixed order: the rule's first failures, its status, its body, the added
// file, the folder, then 404. Returns true when the connection can carry another request.
bool HttpTestServer::Respond(Connection& c, const RecordedRequest& request, size_t priorCount) {
    HttpRule rule;
    Resource resource{{}, "application/octet-stream"};
    bool isResource = false;
    {
        std::lock_guard lock(mutex_);
        // Rule and resource are copied, so a test may change them while this answer is being sent.
        // A path without a rule gets the defaults.
        if (auto it = rules_.find(request.path); it != rules_.end()) rule = it->second;
        if (auto it = files_.find(request.path); it != files_.end()) {
            resource = it->second;
            isResource = true;
        }
    }
    if (rule.interimContinue && !c.Write("HTTP/1.1 100 Continue\r\n\r\n")) return false;
    if (rule.delayMs > 0 && !SleepMs(rule.delayMs)) return false;

    int status = 200;
    std::string contentType = resource.contentType;
    const std::string* content = &resource.bytes;
    std::string fixed;
    // With failFirst at 2, the requests with counts 0 and 1 fail and the third is answered
    // normally. Negative values are raised to 0, since the cast would make them huge.
    if (priorCount < static_cast<size_t>(std::max(0, rule.failFirst))) {
        status = rule.failStatus;
        fixed = "failed";
        content = &fixed;
        contentType = "text/plain";
        isResource = false;
    } else if (rule.status != 0) {
        status = rule.status;
        fixed = rule.body.value_or("");
        content = &fixed;
        contentType = "text/plain";
        // Not a resource, so a Range header is ignored and no bytes are appended, even if the
        // status is 200.
        isResource = false;
    } else if (rule.body) {
        fixed = *rule.body;
        content = &fixed;
        contentType = "application/octet-stream";
        isResource = true;
    } else if (!isResource) {
        std::filesystem::path root;
        {
            std::lock_guard lock(mutex_);
            root = root_;
        }
        // The leading slash has to go, because joining an absolute path would replace the root. A
        // path with a ".." part is answered with 404.
        std::filesystem::path relative = std::filesystem::path(request.path).relative_path();
        bool safe = !root.empty() && !relative.empty();
        for (const auto& part : relative) safe = safe && part != "..";
        std::ifstream in;
        if (safe) in.open(root / relative, std::ios::binary);
        if (in.is_open() && in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            fixed = bytes.str();
            content = &fixed;
            isResource = true;
        } else {
            status = 404;
            fixed = "not found";
            content = &fixed;
            contentType = "text/plain";
        }
    }

    const int64_t size = static_cast<int64_t>(content->size());
    // Empty content gives last = -1 and so a length of 0.
    int64_t first = 0, last = size - 1;
    std::string contentRange;
    if (auto range = request.Header("Range"); range && isResource && status == 200 && !rule.ignoreRange) {
        int64_t a = 0, b = 0;
        bool satisfiable = false;
        // A header that can't be parsed leaves the full 200 answer in place.
        if (ParseRange(*range, size, a, b, satisfiable)) {
            if (satisfiable) {
                status = 206;
                // Starts later than asked, and says so in Content-Range: for 100 to 999 with 50
                // later bytes the answer is 150 to 999. It stops at b, so at least one byte is
                // left.
                if (priorCount < static_cast<size_t>(std::max(0, rule.laterStartFirst))) a = std::min(a + rule.laterStartBytes, b);
                first = a;
                last = b;
                contentRange = "bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" + std::to_string(size);
            } else {
                status = 416;
                first = 0;
                // The pair 0 and -1 gives an empty body.
                last = -1;
                contentRange = "bytes */" + std::to_string(size);
            }
        }
    }
    // Bytes of the resource sent, then the appended ones.
    const int64_t rangeLength = last - first + 1;
    // The appended bytes count in the body length but not in Content-Range, so the two disagree on
    // purpose of the rule.
    const int64_t appended = isResource && rangeLength > 0 ? std::max<int64_t>(0, rule.appendBytes) : 0;
    const int64_t total = rangeLength + appended;
    size_t rangeCount = 0;
    {
        std::lock_guard lock(mutex_);
        // Keyed by path and last byte: a resumed download asks for a new start but the same end,
        // so it counts as another try at the same range.
        rangeCount = rangeCounts_[request.path + " " + std::to_string(last)]++;
    }

    HttpRule::Length mode = rule.length;
    // HTTP/1.0 has no chunked coding, so the end of the connection marks the end of the body
    // instead.
    if (mode == HttpRule::Length::Chunked && request.version == "HTTP/1.0") mode = HttpRule::Length::CloseDelimited;
    const bool headOnly = request.method == "HEAD";

    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    if (isResource) out += "Accept-Ranges: bytes\r\n";
    if (!contentRange.empty()) out += "Content-Range: " + contentRange + "\r\n";
    if (mode == HttpRule::Length::Fixed) out += "Content-Length: " + std::to_string(total) + "\r\n";
    if (mode == HttpRule::Length::Chunked) out += "Transfer-Encoding: chunked\r\n";
    if (mode == HttpRule::Length::CloseDelimited) out += "Connection: close\r\n";
    for (const auto& [n, v] : rule.extraHeaders) out += n + ": " + v + "\r\n";
    out += "\r\n";
    if (!c.Write(out)) return false;
    // The headers, length included, are those a GET would have had, but no body follows.
    if (headOnly) {
        if (mode == HttpRule::Length::CloseDelimited) c.CloseGracefully();
        return mode != HttpRule::Length::CloseDelimited;
    }

    const size_t step = rule.trickleBytes > 0 ? rule.trickleBytes : 16384;
    int64_t sent = 0;
    bool stalled = false;
    // A negative dropAfterBytes or one not below the total never drops. With dropFirstPerRange at
    // 1, the first request for a range end is cut and the next one with that end goes through; at
    // 0 each one is cut.
    const bool drops = rule.dropAfterBytes >= 0 && rule.dropAfterBytes < total &&
                       (rule.dropFirstPerRange <= 0 || rangeCount < static_cast<size_t>(rule.dropFirstPerRange));
    while (sent < total) {
        if (!stalled && rule.stallAfterBytes >= 0 && sent >= rule.stallAfterBytes) {
            // Remembered so that the stall happens once. It is tested before the drop, so with
            // both at the same byte the answer stalls and then breaks off.
            stalled = true;
            if (!StallMs(rule.stallMs)) return false;
        }
        if (drops && sent >= rule.dropAfterBytes) {
            c.Drop();
            return false;
        }
        // The piece is cut to end exactly where something is due to happen. For 20000 bytes with a
        // stall at 10000 and a drop at 15000, the pieces are 10000 and, after the stall, 5000.
        int64_t n = std::min<int64_t>(static_cast<int64_t>(step), total - sent);
        if (drops) n = std::min(n, rule.dropAfterBytes - sent);
        if (!stalled && rule.stallAfterBytes > sent) n = std::min(n, rule.stallAfterBytes - sent);
        // Keeps a piece from mixing content with appended filler.
        if (sent < rangeLength) n = std::min(n, rangeLength - sent);
        std::string chunk = sent < rangeLength ? content->substr(static_cast<size_t>(first + sent), static_cast<size_t>(n))
                                               : std::string(static_cast<size_t>(n), 'X');
        // The offset counts from the start of the content, not of the answer: offset 500 in a
        // range from 400 changes byte 100 of the body. Flipping all eight bits guarantees a
        // different value.
        if (sent < rangeLength && rule.corruptOffset >= first + sent && rule.corruptOffset < first + sent + n) {
            chunk[static_cast<size_t>(rule.corruptOffset - first - sent)] ^= static_cast<char>(0xFF);
        }
        if (mode == HttpRule::Length::Chunked) {
            std::ostringstream size16;
            size16 << std::hex << n;
            chunk = size16.str() + "\r\n" + chunk + "\r\n";
        }
        if (!c.Write(chunk)) return false;
        // Counts body bytes only; the chunk framing is left out, so the rule's byte limits mean
        // the same in each mode.
        sent += n;
        if (rule.tricklePauseMs > 0 && sent < total && !SleepMs(rule.tricklePauseMs)) return false;
    }
    if (drops) {
        c.Drop();
        return false;
    }
    // The zero-length chunk marks a complete body. A dropped answer never gets this far.
    if (mode == HttpRule::Length::Chunked && !c.Write("0\r\n\r\n")) return false;
    if (mode == HttpRule::Length::CloseDelimited) {
        c.CloseGracefully();
        return false;
    }
    return true;
}

std::string HttpTestServer::Url(std::string_view path, std::string_view host) const {
    return std::string(tlsIdentity_ ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::ServeFolder(std::filesystem::path root) {
    std::lock_guard lock(mutex_);
    root_ = std::move(root);
}

void HttpTestServer::AddFile(std::string path, std::string bytes, std::string contentType) {
    std::lock_guard lock(mutex_);
    // Replaces an earlier file at the same path. The path must be written as a request sends it,
    // with the leading slash.
    files_[std::move(path)] = Resource{std::move(bytes), std::move(contentType)};
}

void HttpTestServer::SetRule(std::string path, HttpRule rule) {
    std::lock_guard lock(mutex_);
    // Replaces the whole rule but keeps the request counts, so failFirst also counts requests made
    // before the rule was set, unless ClearLog is called.
    rules_[std::move(path)] = std::move(rule);
    // Stalls that EndStalls had switched off take effect again.
    stallsEnded_ = false;
}

void HttpTestServer::ClearRules() {
    std::lock_guard lock(mutex_);
    rules_.clear();
    stallsEnded_ = false;
}

void HttpTestServer::EndStalls() {
    {
        std::lock_guard lock(mutex_);
        // Ends the stalls under way and skips later ones until a rule is set or the rules are
        // cleared.
        stallsEnded_ = true;
    }
    stopCv_.notify_all();
}

std::vector<RecordedRequest> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<RecordedRequest> HttpTestServer::RequestsFor(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : log_) {
        if (r.path == path) out.push_back(r);
    }
    return out;
}

size_t HttpTestServer::RequestCount(std::string_view path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

int HttpTestServer::OpenConnections() const {
    std::lock_guard lock(mutex_);
    // Finished connections stay in the list until the next client is accepted, so they have to be
    // filtered out here.
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return !c->finished.load(); }));
}

int HttpTestServer::PeakConcurrent() const {
    std::lock_guard lock(mutex_);
    // The most requests that were being answered at one time, not the most open connections.
    return peak_;
}

void HttpTestServer::ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
    // Rules that act on the first few requests start over, since they go by these counts.
    counts_.clear();
    rangeCounts_.clear();
    // Requests still being answered count towards the new peak, so it doesn't restart at zero.
    peak_ = inFlight_;
}

}  // namespace VornTest

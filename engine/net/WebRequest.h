#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Export.h"
#include "engine/net/CertificateHandler.h"

namespace Engine::Net {

enum class WebResult {
    InProgress,       // not sent, or not done yet
    Success,          // transfer complete and no HTTP error status
    ConnectionError,  // no usable response: refused set-up, connect, TLS, missing file, abort
    ProtocolError,    // the server answered with an HTTP error status (400 or above)
};

// A request driven on the main thread by PollWebRequests(), once per frame. Every member, and
// PollWebRequests(), is for the main thread only.
class VORN_ENGINE_API WebRequest {
public:
    // An http or https request; no other scheme reaches the network, also not by redirect.
    WebRequest(std::string url, std::string method = "GET");
    // Reads a local file; the only way a request touches file:// urls.
    static std::unique_ptr<WebRequest> LocalFile(const std::filesystem::path& path);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Set-up, before Send().
    // Adds a header, or replaces the value of one of the same name; sent in insertion order.
    void SetRequestHeader(std::string name, std::string value);
    void SetUploadBody(std::vector<unsigned char> body);
    void SetUploadBody(const std::string& body);
    void SetHttp10(bool http10);
    void SetCertificateHandler(std::shared_ptr<CertificateHandler> handler);

    // Starts the transfer; it moves on each PollWebRequests(). A refused set-up (a header with
    // CR, LF or NUL, a bad url) ends the request here, done with a connection error.
    void Send();
    // Send() and block until this request alone is done; the thread waits inside the transfer
    // (no polling), and other requests stay with PollWebRequests().
    void SendAndWait();

    bool IsDone() const { return done_; }
    WebResult Result() const { return result_; }
    // The HTTP status of the final response; 0 when none came (and for local files).
    long ResponseCode() const { return responseCode_; }
    // The response body; absent when no response came, empty when the body was empty.
    const std::optional<std::vector<unsigned char>>& Body() const { return body_; }
    std::optional<std::string> Text() const;
    std::optional<std::string> ResponseHeader(const std::string& name) const;
    // Empty while none; e.g. "Couldn't connect to server", "HTTP/1.1 404 Not Found".
    const std::string& Error() const { return error_; }
    const std::string& Url() const { return url_; }

    // Stops a transfer in flight: done, with a connection error. No effect once done.
    void Abort();
    // Abort() and release every transfer resource; results stay readable.
    void Dispose();

private:
    friend struct WebRequestDriver;
    struct Impl;
    WebRequest();
    // Sets the transfer up; false when the request was sent before or ended here.
    bool Prepare();
    void Finish(WebResult result, std::string error);
    void Complete(int curlResult);

    std::string url_;
    std::unique_ptr<Impl> impl_;
    bool done_ = false;
    WebResult result_ = WebResult::InProgress;
    long responseCode_ = 0;
    std::optional<std::vector<unsigned char>> body_;
    std::string error_;
};

// Moves every sent web request on; the frame loop calls it once per frame (main thread).
VORN_ENGINE_API void PollWebRequests();

// The number of web requests in flight.
VORN_ENGINE_API size_t ActiveWebRequestCount();

}  // namespace Engine::Net

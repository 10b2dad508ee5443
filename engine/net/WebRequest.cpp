#include "engine/net/WebRequest.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/Runtime.h"
#include "engine/net/CurlCommon.h"

namespace Engine::Net {

struct WebRequestDriver {
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, WebRequest*> active;

    static WebRequestDriver& Get() {
        static WebRequestDriver driver;
        return driver;
    }

    CURLM* Multi() {
        HookIntoFrameLoop();
        if (!multi) {
            Detail::GlobalInit();
            multi = curl_multi_init();
            if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 100L);
        }
        return multi;
    }

    // Sent requests move on once per frame without any caller having to drive them. Frame hooks
    // survive Runtime::Reset, so one registration serves the whole process. The Update phase comes
    // before the routines, so a task waiting for a request sees it done in the same frame.
    static void HookIntoFrameLoop() {
        static std::once_flag once;
        std::call_once(once, [] { Runtime::AddFrameHook(FramePhase::Update, [] { PollWebRequests(); }); });
    }

    void Poll() {
        if (!multi || active.empty()) return;
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = active.find(msg->easy_handle);
            CURLcode result = msg->data.result;
            CURL* easy = msg->easy_handle;
            curl_multi_remove_handle(multi, easy);
            if (it == active.end()) continue;
            WebRequest* request = it->second;
            active.erase(it);
            request->Complete(static_cast<int>(result));
        }
    }

    void Remove(CURL* easy) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        active.erase(it);
        curl_multi_remove_handle(multi, easy);
    }
};

struct WebRequest::Impl {
    std::string method = "GET";
    bool localFile = false;
    Detail::HeaderList headers;
    std::optional<std::vector<unsigned char>> upload;
    bool http10 = false;
    std::shared_ptr<CertificateHandler> certificateHandler;
    std::string refused;

    CURL* easy = nullptr;
    Detail::Slist headerLines;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool sent = false;
    bool inFlight = false;
    Detail::ResponseHead head;
    std::optional<std::vector<unsigned char>>* body = nullptr;

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        size_t length = size * count;
        std::string_view line(data, length);
        self->head.Feed(line, true);
        // A new response head starts a new body: an interim or redirect response's body is dropped.
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") self->body->emplace();
        return length;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        size_t length = size * count;
        if (!self->body->has_value()) self->body->emplace();
        auto& bytes = **self->body;
        bytes.insert(bytes.end(), reinterpret_cast<unsigned char*>(data), reinterpret_cast<unsigned char*>(data) + length);
        return length;
    }
};

WebRequest::WebRequest() : impl_(std::make_unique<Impl>()) {}

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)), impl_(std::make_unique<Impl>()) {
    if (!Detail::CheckHeader(method, "").empty()) impl_->refused = "Refused request method";
    impl_->method = std::move(method);
}

std::unique_ptr<WebRequest> WebRequest::LocalFile(const std::filesystem::path& path) {
    std::unique_ptr<WebRequest> request(new WebRequest());
    request->impl_->localFile = true;
    Detail::GlobalInit();
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    CURLU* u = curl_url();
    char* text = nullptr;
    if (!ec && u && curl_url_set(u, CURLUPART_SCHEME, "file", 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_PATH, absolute.string().c_str(), CURLU_URLENCODE) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        request->url_ = text;
    } else {
        request->impl_->refused = "Invalid local file path";
    }
    curl_free(text);
    curl_url_cleanup(u);
    return request;
}

WebRequest::~WebRequest() { Dispose(); }

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    Detail::SetCheckedHeader(impl_->headers, impl_->refused, std::move(name), std::move(value));
}

void WebRequest::SetUploadBody(std::vector<unsigned char> body) { impl_->upload = std::move(body); }
void WebRequest::SetUploadBody(const std::string& body) { impl_->upload = std::vector<unsigned char>(body.begin(), body.end()); }
void WebRequest::SetHttp10(bool http10) { impl_->http10 = http10; }
void WebRequest::SetCertificateHandler(std::shared_ptr<CertificateHandler> handler) {
    impl_->certificateHandler = std::move(handler);
}

void WebRequest::Finish(WebResult result, std::string error) {
    done_ = true;
    result_ = result;
    error_ = std::move(error);
    impl_->inFlight = false;
}

bool WebRequest::Prepare() {
    Impl& s = *impl_;
    if (s.sent) return false;
    s.sent = true;
    auto fail = [this](WebResult result, std::string error) {
        Finish(result, std::move(error));
        return false;
    };
    if (!s.refused.empty()) return fail(WebResult::ConnectionError, s.refused);
    Detail::GlobalInit();
    s.easy = curl_easy_init();
    if (!s.easy) return fail(WebResult::ConnectionError, "Out of memory");
    CURL* e = s.easy;
    s.body = &body_;

    if (s.localFile) {
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "file");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        if (curl_easy_setopt(e, CURLOPT_URL, url_.c_str()) != CURLE_OK) {
            return fail(WebResult::ConnectionError, "Invalid url");
        }
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
        return true;
    }
    const Detail::RequestSetup setup{
        .transport = {.http10 = s.http10, .certificateHandler = s.certificateHandler.get()},
        .url = url_.c_str(), .method = s.method, .headers = &s.headers, .upload = s.upload ? &*s.upload : nullptr,
        .errorBuffer = s.errorBuffer, .onHeader = &Impl::OnHeader, .onWrite = &Impl::OnWrite, .callbackData = &s};
    if (std::string error = Detail::SetUpNetworkRequest(e, setup, s.headerLines); !error.empty()) {
        return fail(WebResult::ConnectionError, std::move(error));
    }
    return true;
}

void WebRequest::Send() {
    if (!Prepare()) return;
    WebRequestDriver& driver = WebRequestDriver::Get();
    CURLM* multi = driver.Multi();
    if (!multi) return Finish(WebResult::ConnectionError, "Out of memory");
    if (curl_multi_add_handle(multi, impl_->easy) != CURLM_OK)
        return Finish(WebResult::ConnectionError, "Could not start the transfer");
    driver.active.emplace(impl_->easy, this);
    impl_->inFlight = true;
}

void WebRequest::SendAndWait() {
    if (!Prepare()) return;
    impl_->inFlight = true;
    Complete(static_cast<int>(curl_easy_perform(impl_->easy)));
}

void WebRequest::Complete(int curlResult) {
    Impl& s = *impl_;
    auto code = static_cast<CURLcode>(curlResult);
    long status = 0;
    if (!s.localFile) curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
    responseCode_ = status;
    if (code != CURLE_OK) return Finish(WebResult::ConnectionError, Detail::CurlErrorText(code, s.errorBuffer));
    if (s.localFile && !body_) body_.emplace();
    if (status >= 400) {
        std::string line = s.head.statusLine.empty() ? "HTTP error " + std::to_string(status) : s.head.statusLine;
        return Finish(WebResult::ProtocolError, line);
    }
    Finish(WebResult::Success, {});
}

std::optional<std::string> WebRequest::Text() const {
    if (!body_) return std::nullopt;
    return std::string(body_->begin(), body_->end());
}

std::optional<std::string> WebRequest::ResponseHeader(const std::string& name) const { return impl_->head.Find(name); }

void WebRequest::Abort() {
    if (!impl_->inFlight) return;
    WebRequestDriver::Get().Remove(impl_->easy);
    Finish(WebResult::ConnectionError, "Request aborted");
}

void WebRequest::Dispose() {
    Abort();
    if (impl_->easy) {
        curl_easy_cleanup(impl_->easy);
        impl_->easy = nullptr;
    }
    impl_->headerLines.reset();
}

void PollWebRequests() { WebRequestDriver::Get().Poll(); }

size_t ActiveWebRequestCount() { return WebRequestDriver::Get().active.size(); }

}  // namespace Engine::Net

#include "engine/net/CurlCommon.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/net/Settings.h"

namespace Engine::Net {
namespace {

std::mutex& SettingsMutex() {
    static std::mutex m;
    return m;
}

std::string& CaFileValue() {
    static std::string value;
    return value;
}

// The host of the connection whose certificate a handler is deciding on, on that thread.
thread_local std::string t_peerHost;

}  // namespace

std::string CertificateHandler::PeerHost() { return t_peerHost; }

void Settings::SetCaFile(std::string path) {
    std::lock_guard lock(SettingsMutex());
    CaFileValue() = std::move(path);
}

std::string Settings::CaFile() {
    std::lock_guard lock(SettingsMutex());
    return CaFileValue();
}

}  // namespace Engine::Net

namespace Engine::Net::Detail {
namespace {

// What a connection's SSL context carries for the handler: set when curl makes the context, freed
// with it.
struct HandlerContext {
    CertificateHandler* handler = nullptr;
    std::string host;
};

void FreeHandlerContext(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<HandlerContext*>(ptr);
}

int CertificateExDataIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeHandlerContext);
    return index;
}

bool AppendDer(X509* cert, std::vector<unsigned char>& out) {
    int length = i2d_X509(cert, nullptr);
    if (length <= 0) return false;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(length));
    unsigned char* end = out.data() + at;
    return i2d_X509(cert, &end) == length;
}

// The server's certificate, then the rest of the chain it presented, as DER one after the other.
bool PresentedChain(X509_STORE_CTX* store, X509* leaf, std::vector<unsigned char>& out) {
    if (!AppendDer(leaf, out)) return false;
    STACK_OF(X509)* presented = X509_STORE_CTX_get0_untrusted(store);
    for (int i = 0; presented && i < sk_X509_num(presented); ++i) {
        X509* cert = sk_X509_value(presented, i);
        if (X509_cmp(cert, leaf) != 0 && !AppendDer(cert, out)) return false;
    }
    return true;
}

// The host part of a URL, without the brackets of an IPv6 address.
std::string UrlHost(const char* url) {
    std::vector<std::string> parts = UrlParts(url, {CURLUPART_HOST});
    if (parts.empty()) return {};
    std::string& host = parts.front();
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

// Runs after OpenSSL's own check of each certificate of the chain; the handler is asked only
// about the server's certificate and only when everything above has passed.
int VerifyWithHandler(int preverifyOk, X509_STORE_CTX* store) {
    if (!preverifyOk) {
        return 0;
    }
    if (X509_STORE_CTX_get_error_depth(store) != 0) {
        return 1;
    }
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (!ssl) {
        return 0;
    }
    auto* context = static_cast<HandlerContext*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CertificateExDataIndex()));
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    std::vector<unsigned char> chain;
    if (!context || !context->handler || !cert || !PresentedChain(store, cert, chain)) {
        return 0;
    }
    bool accepted = false;
    t_peerHost = context->host;
    try {
        accepted = context->handler->ValidateCertificate(chain);
    } catch (...) {
        accepted = false;
    }
    t_peerHost.clear();
    if (!accepted) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    return 1;
}

CURLcode InstallHandler(CURL* easy, void* sslCtx, void* userData) {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    // Curl makes the context for the connection it is opening: the effective URL names its host,
    // also after a redirect.
    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    auto context = std::make_unique<HandlerContext>();
    context->handler = static_cast<CertificateHandler*>(userData);
    context->host = UrlHost(url);
    auto* previous = static_cast<HandlerContext*>(SSL_CTX_get_ex_data(ctx, CertificateExDataIndex()));
    if (SSL_CTX_set_ex_data(ctx, CertificateExDataIndex(), context.get()) != 1) return CURLE_SSL_CERTPROBLEM;
    (void)context.release();
    delete previous;
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyWithHandler);
    return CURLE_OK;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Transfers run with CURLOPT_NOSIGNAL (several threads), so a write to a connection the
        // peer closed, also inside OpenSSL, must not end the process.
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            std::signal(SIGPIPE, SIG_IGN);
        }
        (void)CertificateExDataIndex();
    });
}

std::string CheckHeader(std::string_view name, std::string_view value) {
    auto bad = [](std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; };
    if (bad(name) || bad(value)) {
        return "Refused request header: name or value contains CR, LF or NUL";
    }
    if (name.empty() || name.find_first_of(": \t") != std::string_view::npos) {
        return "Refused request header: invalid header name";
    }
    return {};
}

void SetHeader(HeaderList& list, std::string name, std::string value) {
    for (auto& entry : list) {
        if (EqualsIgnoreCase(entry.first, name)) {
            entry.second = std::move(value);
            return;
        }
    }
    list.emplace_back(std::move(name), std::move(value));
}

void SetCheckedHeader(HeaderList& list, std::string& refused, std::string name, std::string value) {
    std::string reason = CheckHeader(name, value);
    if (!reason.empty()) {
        if (refused.empty()) refused = reason;
        return;
    }
    SetHeader(list, std::move(name), std::move(value));
}

Slist BuildHeaderLines(const HeaderList& list, bool suppressExpect, std::string& error) {
    Slist lines;
    auto append = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(lines.get(), line.c_str());
        if (!next) {
            error = "Out of memory building request headers";
            return false;
        }
        (void)lines.release();
        lines.reset(next);
        return true;
    };
    bool hasExpect = false;
    for (const auto& [name, value] : list) {
        std::string reason = CheckHeader(name, value);
        if (!reason.empty()) {
            error = reason;
            return nullptr;
        }
        if (EqualsIgnoreCase(name, "Expect")) hasExpect = true;
        // "Name;" is curl's form for a header sent with an empty value.
        if (!append(value.empty() ? name + ";" : name + ": " + value)) return nullptr;
    }
    if (suppressExpect && !hasExpect && !append("Expect:")) return nullptr;
    return lines;
}

void ApplyNetworkTransport(CURL* easy, const TransportOptions& options) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     options.http10 ? static_cast<long>(CURL_HTTP_VERSION_1_0) : static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string caFile = Settings::CaFile();
    if (!caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());  // curl copies the text
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    if (options.certificateHandler) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, InstallHandler);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, static_cast<void*>(options.certificateHandler));
        // The handler must see every handshake of this request: no reused connection or session.
        curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
}

std::string SetUpNetworkRequest(CURL* easy, const RequestSetup& setup, Slist& headerLines) {
    ApplyNetworkTransport(easy, setup.transport);
    if (curl_easy_setopt(easy, CURLOPT_URL, setup.url) != CURLE_OK) return "Invalid url";
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, setup.errorBuffer);

    static const HeaderList none;
    const HeaderList& headers = setup.headers ? *setup.headers : none;
    std::string error;
    headerLines = BuildHeaderLines(headers, setup.upload != nullptr, error);
    if (!error.empty()) return error;
    if (setup.upload) {
        bool hasContentType = false;
        for (const auto& h : headers) hasContentType = hasContentType || EqualsIgnoreCase(h.first, "Content-Type");
        // Raw bytes carry no content type unless the caller names one.
        if (!hasContentType) {
            curl_slist* next = curl_slist_append(headerLines.get(), "Content-Type:");
            if (!next) return "Out of memory";
            (void)headerLines.release();
            headerLines.reset(next);
        }
    }
    if (headerLines) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerLines.get());

    if (setup.upload) {
        static const char empty = 0;
        const char* data = setup.upload->empty() ? &empty : reinterpret_cast<const char*>(setup.upload->data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(setup.upload->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
        if (setup.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, setup.method.c_str());
    } else if (setup.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (setup.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, setup.method.c_str());
    }

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, setup.onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, setup.callbackData);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, setup.onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, setup.callbackData);
    return {};
}

std::vector<std::string> UrlParts(const char* url, std::initializer_list<CURLUPart> parts, unsigned int flags) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed || !url || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return {};
    std::vector<std::string> out;
    for (CURLUPart part : parts) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), part, &text, flags) != CURLUE_OK || !text) return {};
        out.emplace_back(text);
        curl_free(text);
    }
    return out;
}

std::string CurlErrorText(CURLcode code, const char* errorBuffer) {
    if (errorBuffer && errorBuffer[0]) {
        std::string_view text = Trim(errorBuffer);
        if (!text.empty()) return std::string(text);
    }
    return curl_easy_strerror(code);
}

bool ResponseHead::Feed(std::string_view line, bool followRedirects) {
    line = Trim(line);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        statusLine = std::string(line);
        headers.clear();
        complete = false;
        status = 0;
        size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            int code = 0;
            size_t i = space + 1;
            int digits = 0;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 3) {
                code = code * 10 + (line[i] - '0');
                ++i;
                ++digits;
            }
            if (digits == 3) status = code;
        }
        return false;
    }
    if (line.empty()) {
        if (statusLine.empty() || complete) return false;
        if (status >= 100 && status < 200) return false;
        if (followRedirects && status >= 300 && status < 400 && Find("Location")) return false;
        complete = true;
        return true;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    return false;
}

std::optional<std::string> ResponseHead::Find(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (EqualsIgnoreCase(n, name)) return v;
    }
    return std::nullopt;
}

}  // namespace Engine::Net::Detail

/*
 * Runs HTTP requests as coroutines: GetRequest hands a blocking request to a worker, PostRequest
 * sends an engine request and waits until it is done. Both take headers from the shared
 * RequestHeader table, which has to be filled before their set-up runs, or that set-up fails. They
 * report trouble differently: the GET folds a failure into its returned text, while the POST logs
 * it and then rethrows (set-up) or calls back with nullopt (transfer).
 */
#include "startup/WebTools.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "download/VornDownloadManager.h"
#include "engine/core/NullReference.h"
#include "engine/net/WebException.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaiters.h"
#include "framework/LogManager.h"
#include "startup/WebText.h"

namespace Corvalo::Network {
namespace {

// A GET reads both values once during its set-up, so a later Set affects requests created
// afterwards, not those already running.
std::atomic<std::int64_t> g_responseMs{WebToolsTimeouts::kDefaultResponseMs};
std::atomic<std::int64_t> g_readWriteMs{WebToolsTimeouts::kDefaultReadWriteMs};

const RequestHeaderTable& HeaderTable() {
    // Thrown inside the try block of either caller: the GET turns it into its error text, the POST
    // logs and rethrows it.
    if (!WebTools::RequestHeader) throw Engine::NullReference("WebTools::RequestHeader is null");
    return *WebTools::RequestHeader;
}

// Worker side of the GET: send, take the response, read the whole body as text.
std::string SendAndRead(Engine::Net::BlockingRequest& request) {
    // Closes the request on every way out, including the throws below. From() reads the request
    // before the stack unwinds, so it still sees it unclosed.
    struct CloseOnExit {
        Engine::Net::BlockingRequest& r;
        ~CloseOnExit() { r.Close(); }
    } closer{request};
    if (!request.Send()) throw Engine::Net::WebException::From(request);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        std::int64_t n = request.ReadBody(chunk, sizeof chunk);
        // A negative count is a failure and zero the end of the body. A failure midway drops the
        // bytes collected so far, so a partial body is not returned.
        if (n < 0) throw Engine::Net::WebException::From(request);
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // Decoded in one piece, because a chunk border may fall inside a multi-byte character.
    return Detail::DecodeBody(bytes);
}

}  // namespace

std::optional<RequestHeaderTable> WebTools::RequestHeader;
std::string WebTools::UploadErrorUrl = "api/juvo/version/unity/report";

void WebToolsTimeouts::Set(std::int64_t responseMs, std::int64_t readWriteMs) {
    g_responseMs.store(responseMs);
    g_readWriteMs.store(readWriteMs);
}
void WebToolsTimeouts::Reset() { Set(kDefaultResponseMs, kDefaultReadWriteMs); }
std::int64_t WebToolsTimeouts::ResponseMs() { return g_responseMs.load(); }
std::int64_t WebToolsTimeouts::ReadWriteMs() { return g_readWriteMs.load(); }

Engine::Task<std::string> WebTools::GetRequest(std::string baseUrl, std::string methodName) {
    // Set-up and worker both park their exception here, so logging and shortening happen in one
    // place at the end.
    std::exception_ptr failure;
    std::shared_ptr<Engine::Net::BlockingRequest> request;
    try {
        request = VornSys::Download::VornDownloadManager::CreateWebRequest(baseUrl + methodName);
        request->SetMethod("GET");
        request->SetResponseTimeoutMs(WebToolsTimeouts::ResponseMs());
        request->SetReadWriteTimeoutMs(WebToolsTimeouts::ReadWriteMs());
        // Refers into the static table, so it is used up before the suspension below, during which
        // the table could be replaced.
        const RequestHeaderTable& headers = HeaderTable();
        for (const auto& [name, value] : headers)
            if (name != "User-Agent") request->SetHeader(name, value);
        auto userAgent = std::find_if(headers.begin(), headers.end(), [](const auto& h) { return h.first == "User-Agent"; });
        // The GET requires this entry, matched with exact case, and fails before anything is sent
        // if it is absent.
        if (userAgent == headers.end()) throw std::out_of_range("The given key 'User-Agent' was not present in WebTools::RequestHeader");
        request->SetUserAgent(userAgent->second);
    } catch (...) {
        failure = std::current_exception();
    }
    std::string body;
    if (!failure) {
        // A named awaiter: no temporaries live across the suspension.
        auto worker = Engine::RunOnWorker([request] { return SendAndRead(*request); });
        try {
            body = co_await worker;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure) co_return body;
    std::string fullText = Detail::FailureText(failure);
    VornSys::Base::LogManager::LogError(fullText);
    co_return Detail::ShortErrorText(std::move(fullText));
}

Engine::Task<void> WebTools::PostRequest(std::string baseUrl, std::string bodyJsonString,
                                         std::function<void(std::optional<std::string>)> callback) {
    // Owned by this frame, so the request is disposed however the task ends (Dispose on destruction).
    auto request = std::make_unique<Engine::Net::WebRequest>(std::move(baseUrl), "POST");
    std::exception_ptr setupFailure;
    try {
        request->SetUploadBody(bodyJsonString);
        request->SetRequestHeader("Content-Type", "application/json");
        // Here User-Agent is an ordinary header and may be missing, unlike in the GET.
        for (const auto& [name, value] : HeaderTable()) request->SetRequestHeader(name, value);
    } catch (...) {
        setupFailure = std::current_exception();
        VornSys::Base::LogManager::LogError(Detail::FailureText(setupFailure));
    }
    if (setupFailure) {
        request->Dispose();
        std::rethrow_exception(setupFailure);
    }

    request->Send();
    // The raw pointer stays valid while waiting, because the coroutine frame keeps owning the
    // request.
    Engine::Net::WebRequest* pending = request.get();
    auto completion = Engine::WaitUntil([pending] { return pending->IsDone(); });
    co_await completion;
    if (request->Result() == Engine::Net::WebResult::Success) {
        // A success without text is passed on as an empty string, which keeps nullopt reserved for
        // failures.
        if (callback) callback(request->Text().value_or(std::string()));
    } else {
        VornSys::Base::LogManager::LogError(request->Error(), "\n", request->Text().value_or(std::string()));
        if (callback) callback(std::nullopt);
    }
    request->Dispose();
}

}  // namespace Corvalo::Network

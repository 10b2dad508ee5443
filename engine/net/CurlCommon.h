#pragma once
// Internal to engine/net: what both request kinds share on top of libcurl.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsciiCase.h"
#include "engine/net/CertificateHandler.h"

namespace Engine::Net::Detail {

using HeaderList = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::steady_clock;

void GlobalInit();

using Engine::EqualsIgnoreCase;

// Empty when the header may be sent; otherwise the reason it is refused.
std::string CheckHeader(std::string_view name, std::string_view value);

// Replaces the value of a header of the same name (keeping its place) or appends it.
void SetHeader(HeaderList& list, std::string name, std::string value);

// SetHeader for a header that may be sent; a refused one is left out, and the first reason for a
// refusal is kept in `refused`.
void SetCheckedHeader(HeaderList& list, std::string& refused, std::string name, std::string value);

// Owns a curl_slist.
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Builds the request header lines in their order. Returns null with `error` set when a line could
// not be made.
Slist BuildHeaderLines(const HeaderList& list, bool suppressExpect, std::string& error);

struct TransportOptions {
    bool http10 = false;
    bool followRedirects = true;
    CertificateHandler* certificateHandler = nullptr;
};

// Protocols, TLS version, verification, trusted roots, proxy bypass for loopback, signals.
// Network transports only: http and https, also after redirects.
void ApplyNetworkTransport(CURL* easy, const TransportOptions& options);

// What a request to the network sets on its easy handle before it is sent.
struct RequestSetup {
    TransportOptions transport;
    const char* url = nullptr;
    std::string method = "GET";  // "HEAD" asks for no body
    const HeaderList* headers = nullptr;
    // A body to send, which curl reads in place: raw bytes unless a header names their
    // Content-Type, and never announced with "Expect".
    const std::vector<unsigned char>* upload = nullptr;
    char* errorBuffer = nullptr;  // CURL_ERROR_SIZE bytes
    curl_write_callback onHeader = nullptr;
    curl_write_callback onWrite = nullptr;
    void* callbackData = nullptr;
};

// The transport, the url, the error buffer, the header lines (held in `headerLines` for the
// transfer), the method and body, and the response callbacks. Empty when the request can be sent;
// otherwise the reason it cannot.
std::string SetUpNetworkRequest(CURL* easy, const RequestSetup& setup, Slist& headerLines);

// The parts of `url` as curl reads it, in the order asked (`flags` as for curl_url_get); empty
// when the url or any of the parts cannot be read.
std::vector<std::string> UrlParts(const char* url, std::initializer_list<CURLUPart> parts, unsigned int flags = 0);

// Curl's detailed error text when it gave one, otherwise its short text for the code.
std::string CurlErrorText(CURLcode code, const char* errorBuffer);

// The head of the final response, fed one header line at a time by curl's header callback.
struct ResponseHead {
    std::string statusLine;
    int status = 0;
    HeaderList headers;
    bool complete = false;

    // Returns true when this line completed the final response head.
    bool Feed(std::string_view line, bool followRedirects);
    std::optional<std::string> Find(std::string_view name) const;
};

}  // namespace Engine::Net::Detail

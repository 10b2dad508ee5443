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

#include "engine/net/WebException.h"

#include <string_view>

namespace Engine::Net {
namespace {

const char* KindName(RequestError error) {
    switch (error) {
        case RequestError::None: return "None";
        case RequestError::InvalidRequest: return "InvalidRequest";
        case RequestError::Connection: return "ConnectFailure";
        case RequestError::Timeout: return "Timeout";
        case RequestError::Protocol: return "ProtocolError";
        case RequestError::Aborted: return "RequestCanceled";
    }
    return "Unknown";
}

}  // namespace

WebException::WebException(RequestError status, const std::string& message) : std::runtime_error(message), status_(status) {}

WebException::~WebException() = default;

WebException WebException::From(const BlockingRequest& request) {
    RequestError error = request.Error();
    if (error == RequestError::Protocol) {
        // "HTTP/1.1 404 Not Found" -> "(404) Not Found."
        std::string_view line = request.StatusLine();
        size_t space = line.find(' ');
        std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        size_t reasonAt = rest.find(' ');
        std::string_view reason = reasonAt == std::string_view::npos ? std::string_view() : rest.substr(reasonAt + 1);
        std::string text = "The remote server returned an error: (";
        text.append(std::to_string(request.Status())).append(")");
        if (!reason.empty()) text.append(" ").append(reason);
        text.append(".");
        return WebException(error, text);
    }
    std::string text = "Error: ";
    text.append(KindName(error));
    if (!request.ErrorText().empty()) text.append(" (").append(request.ErrorText()).append(")");
    return WebException(error, text);
}

}  // namespace Engine::Net

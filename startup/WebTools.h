#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <utility>
#include <vector>

#include "engine/core/Export.h"
#include "engine/tasks/Task.h"

namespace Corvalo::Network {

// Header name to value, one entry per name, enumerated in insertion order.
using RequestHeaderTable = std::vector<std::pair<std::string, std::string>>;

// HTTP helpers of the start-up and the loaded logic. Start them on the main thread.
class VORN_SYS_API WebTools {
public:
    WebTools() = delete;

    // Sent by both helpers; absent until the version query builds it.
    static std::optional<RequestHeaderTable> RequestHeader;
    // Relative path of the error-report endpoint.
    static std::string UploadErrorUrl;

    // GETs baseUrl + methodName (joined as they are). Completes, on the main thread in a later
    // frame, with the body decoded as text, or with an error text of at most 90 characters
    // (the full failure is written to the error log). Never fails.
    static Engine::Task<std::string> GetRequest(std::string baseUrl, std::string methodName);

    // POSTs the JSON text to baseUrl. The callback gets the body on success and nullopt on an
    // HTTP or transport failure (which is logged). A failure in setting the request up (logged)
    // or in the callback (not logged) fails the task.
    static Engine::Task<void> PostRequest(std::string baseUrl, std::string bodyJsonString,
                                          std::function<void(std::optional<std::string>)> callback = {});
};

// Time-outs of the GET, in milliseconds. Tests shorten them.
class VORN_SYS_API WebToolsTimeouts {
public:
    static constexpr std::int64_t kDefaultResponseMs = 30000;
    static constexpr std::int64_t kDefaultReadWriteMs = 60000;

    static void Set(std::int64_t responseMs, std::int64_t readWriteMs);
    static void Reset();
    static std::int64_t ResponseMs();
    static std::int64_t ReadWriteMs();
};

}  // namespace Corvalo::Network

#pragma once
#include <optional>
#include <string>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace Corvalo {

// The body of an error report; texts start out null.
struct VORN_SYS_API UploadErrorInfo {
    std::optional<std::string> resource_url;
    std::optional<std::string> network;
    std::optional<std::string> reason;
    VORN_JSON_RECORD(UploadErrorInfo, resource_url, network, reason)
};

}  // namespace Corvalo

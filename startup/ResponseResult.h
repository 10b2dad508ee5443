#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/JsonRecord.h"
#include "startup/SceneVersion.h"

namespace Corvalo {

// The version server's answer. Only index_file, resource_base_url and scene_version are read by
// the boot; the rest is carried for the loaded logic.
struct UnityVersion {
    std::string version;
    std::string platform;
    std::string index_file;         // manifest name: prefix_package_version
    std::string resource_base_url;  // ends in "/"
    VornSys::Tools::Json description;
    VORN_JSON_RECORD(UnityVersion, version, platform, index_file, resource_base_url, description)
};

struct ResponseData {
    std::optional<UnityVersion> unity_version;
    std::optional<std::vector<SceneVersion>> scene_version;
    VORN_JSON_RECORD(ResponseData, unity_version, scene_version)
};

struct ResponseResult {
    std::optional<ResponseData> data;
    std::int32_t code = 0;
    std::string error;
    std::int64_t timestamp = 0;
    VORN_JSON_RECORD(ResponseResult, data, code, error, timestamp)
};

}  // namespace Corvalo

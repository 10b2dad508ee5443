#pragma once
#include <string>

#include "framework/JsonRecord.h"

namespace Corvalo {

// One scene's version as the version server names it.
struct SceneVersion {
    std::string mark;
    std::string version;
    VORN_JSON_RECORD(SceneVersion, mark, version)
};

}  // namespace Corvalo

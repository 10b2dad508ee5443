#pragma once
#include <optional>
#include <vector>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace Corvalo {

// A host command's argument: {"Params":[...]}, positional values kept with their JSON types.
// No "Params" key, or a null one, leaves the list absent.
struct VORN_SYS_API NativeMethodParams {
    std::optional<std::vector<VornSys::Tools::Json>> Params;
    VORN_JSON_RECORD(NativeMethodParams, Params)
};

}  // namespace Corvalo

#pragma once
#include <string>

#include "bridge/AppErrorCode.h"
#include "engine/core/Export.h"
#include "framework/UnitySingleton.h"

namespace Corvalo {

// Forwards update errors to the host through the bridge singleton (created when missing).
class VORN_SYS_API ErrorReporter : public VornSys::Base::UnitySingleton<ErrorReporter> {
public:
    ErrorReporter() = default;
    void OnUnityUpdateError(AppErrorCode code, const std::string& url, const std::string& errorInfo);
};

}  // namespace Corvalo

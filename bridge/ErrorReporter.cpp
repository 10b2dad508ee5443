/*
 * Registers the reporter as a component and passes each update error on, arguments unchanged, to
 * the one NativeBridge instance.
 */
#include "bridge/ErrorReporter.h"

#include "bridge/NativeBridge.h"
#include "engine/core/ComponentRegistry.h"

namespace Corvalo {

VORN_REGISTER_COMPONENT(ErrorReporter, "Corvalo.ErrorReporter")

void ErrorReporter::OnUnityUpdateError(AppErrorCode code, const std::string& url, const std::string& errorInfo) {
    NativeBridge::Instance()->OnUnityUpdateError(code, url, errorInfo);
}

}  // namespace Corvalo

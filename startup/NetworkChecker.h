#pragma once
#include <string>

#include "engine/core/Export.h"

namespace Corvalo {

// Whether the device can reach a network, from the engine's reachability.
class VORN_SYS_API NetworkChecker {
public:
    NetworkChecker() = default;

    // True over a carrier data network or a local area network.
    static bool CheckNetworkActive();
    // "移动网络", "Wifi" or "无网络".
    static std::string GetNetworkType();
};

}  // namespace Corvalo

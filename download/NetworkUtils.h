#pragma once
#include "engine/core/Export.h"
#include "engine/core/Reachability.h"

namespace VornSys::Download {

struct NetworkUtils {
    // True when the engine reports carrier data or local network reachability.
    static bool CheckNetworkActive() {
        return Engine::Reachability::Get() != Engine::NetworkReachability::NotReachable;
    }
};

}  // namespace VornSys::Download

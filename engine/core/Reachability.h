#pragma once
#include "engine/core/Export.h"

namespace Engine {

enum class NetworkReachability : int {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// Internet reachability. By default read from the machine: local area network when a
// non-loopback interface is up with an address, else not reachable. Tests and the host may set
// it. Any thread.
class VORN_ENGINE_API Reachability {
public:
    static NetworkReachability Get();
    static void Set(NetworkReachability value);
    static NetworkReachability FromMachine();
};

}  // namespace Engine

#include "startup/NetworkChecker.h"

#include "engine/core/Reachability.h"

namespace Corvalo {

using Engine::NetworkReachability;

bool NetworkChecker::CheckNetworkActive() {
    NetworkReachability r = Engine::Reachability::Get();
    return r == NetworkReachability::ReachableViaCarrierDataNetwork || r == NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::string NetworkChecker::GetNetworkType() {
    switch (Engine::Reachability::Get()) {
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "移动网络";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "Wifi";
        default: return "无网络";
    }
}

}  // namespace Corvalo

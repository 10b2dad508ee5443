/*
 * Answers whether a network is reachable, from a value set by the host or tests if there is one,
 * else by scanning the machine's interfaces on each call. One atomic integer holds both the set
 * value and the unset state.
 */
#include "engine/core/Reachability.h"

#include <atomic>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "engine/core/TestAccess.h"

namespace Engine {
namespace {
// Lies outside the enum's values 0 to 2, so it cannot be mistaken for a set one.
constexpr int kNone = -1;
std::atomic<int> g_override{kNone};
}  // namespace

NetworkReachability Reachability::FromMachine() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // getifaddrs lists interfaces without an address too, with a null pointer here.
        if (!a->ifa_addr) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) up = true;
    }
    // The loop ends by its condition, not by a return, so the list is freed on both outcomes.
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

NetworkReachability Reachability::Get() {
    int o = g_override.load(std::memory_order_acquire);
    return o == kNone ? FromMachine() : static_cast<NetworkReachability>(o);
}

void Reachability::Set(NetworkReachability value) {
    g_override.store(static_cast<int>(value), std::memory_order_release);
}

void TestAccess::ClearReachabilityOverride() { g_override.store(kNone, std::memory_order_release); }

}  // namespace Engine

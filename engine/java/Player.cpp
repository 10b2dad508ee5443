/*
 * Keeps one process-wide player class name behind a mutex and reads that class's activity field.
 */
#include "engine/java/Player.h"

#include <mutex>

#include "engine/java/Interop.h"

namespace Engine::Java {

namespace {

std::mutex& PlayerMutex() {
    static std::mutex m;
    return m;
}

std::string& PlayerName() {
    static std::string name = "vorn.engine.Player";
    return name;
}

}  // namespace

std::string PlayerClassName() {
    std::lock_guard lock(PlayerMutex());
    return PlayerName();
}

void SetPlayerClassName(std::string name) {
    std::lock_guard lock(PlayerMutex());
    PlayerName() = std::move(name);
}

// The name is copied out under the lock, so the mutex is free while Java runs.
Object CurrentActivity() { return GetStaticObjectField(FindClass(PlayerClassName()), "currentActivity"); }

}  // namespace Engine::Java

/*
 * Exports an ordinary function and defines no module entry.
 */
#include "engine/core/Log.h"

extern "C" __attribute__((visibility("default"))) int vorn_not_the_entry(void) {
    Engine::Log::Info("never called");
    return 0;
}

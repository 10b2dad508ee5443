/*
 * Logs one line from its module entry, then returns 7, not 0.
 */
#include "engine/core/Log.h"
#include "engine/modules/ModuleEntry.h"

VORN_MODULE_ENTRY() {
    Engine::Log::Info("test module failing entry");
    return 7;
}

#include "engine/core/Log.h"
#include "engine/modules/ModuleEntry.h"

// Writes through the program's own log sink, which shows it shares the engine library.
VORN_MODULE_ENTRY() {
    Engine::Log::Info("test module a entry");
    return 0;
}

#include "engine/core/Log.h"
#include "engine/modules/ModuleEntry.h"

// A library that exports a module entry; a module that links to it must not take it for its own.
VORN_MODULE_ENTRY() {
    Engine::Log::Info("dependency entry");
    return 0;
}

extern "C" __attribute__((visibility("default"))) int vorn_test_entry_library_value(void) { return 1; }

#pragma once
// The one entry a code module exports. It runs once, right after the module is mapped, and
// registers the module's component types and event handlers. 0 means success; any other value
// is reported as a failed load (the module stays mapped: modules are never unloaded).
//
//   VORN_MODULE_ENTRY() { ...; return 0; }

#define VORN_MODULE_ENTRY_NAME "vorn_module_entry"
#define VORN_MODULE_ENTRY() extern "C" __attribute__((visibility("default"))) int vorn_module_entry(void)

namespace Engine::Modules {
using ModuleEntryFn = int (*)(void);
}  // namespace Engine::Modules

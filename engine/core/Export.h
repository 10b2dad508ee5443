#pragma once
// Symbols that other shared objects (the system library, loaded modules, tests) may use.
#define VORN_ENGINE_API __attribute__((visibility("default")))
#define VORN_SYS_API __attribute__((visibility("default")))

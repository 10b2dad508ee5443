#pragma once
// Fuzz targets feed readers that log what they refuse: the engine's log goes nowhere, once.
#include <string_view>

#include "engine/core/Log.h"

inline void QuietEngineLog() {
    static const bool quiet = [] {
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
}

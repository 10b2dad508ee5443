#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace Engine {

enum class LogLevel { Error, Warning, Info };

// The engine's one log sink. Thread-safe: each call is one entry, written whole.
// By default entries go to stderr as "error: ...", "warning: ..." or "info: ...".
class VORN_ENGINE_API Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Error(std::string_view text);
    static void Warning(std::string_view text);
    static void Info(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Replaces the sink; returns the previous one. An empty sink restores stderr.
    static Sink SetSink(Sink sink);

    static const char* LevelName(LogLevel level);
};

}  // namespace Engine

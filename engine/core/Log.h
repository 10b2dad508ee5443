#pragma once
#include <cstddef>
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

    // Entries longer than `max` bytes reach the sink cut by Cut; 0 (the default) keeps them whole.
    // The programs set a bound, so that an outside value cannot flood their output.
    static void SetMaxEntryBytes(std::size_t max);
    // At most `max` bytes of `text`, cut at a UTF-8 character boundary and followed by
    // "... (N bytes)" when anything was cut.
    static std::string Cut(std::string_view text, std::size_t max);

    static const char* LevelName(LogLevel level);
};

}  // namespace Engine

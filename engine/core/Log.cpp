#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace Engine {
namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}

std::size_t& MaxEntryBytes() {
    static std::size_t max = 0;
    return max;
}

void WriteStderr(LogLevel level, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 10);
    line += Log::LevelName(level);
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
    }
    return "log";
}

std::string Log::Cut(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    std::size_t end = max;
    // Back over continuation bytes to the start of the character that does not fit whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}

void Log::SetMaxEntryBytes(std::size_t max) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    MaxEntryBytes() = max;
}

void Log::Write(LogLevel level, std::string_view text) {
    // The lock also serialises entries, so lines from worker threads never interleave.
    std::lock_guard<std::mutex> lock(SinkMutex());
    std::string cut;
    if (MaxEntryBytes() != 0 && text.size() > MaxEntryBytes()) {
        cut = Cut(text, MaxEntryBytes());
        text = cut;
    }
    if (CurrentSink()) {
        CurrentSink()(level, text);
    } else {
        WriteStderr(level, text);
    }
}

void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

}  // namespace Engine

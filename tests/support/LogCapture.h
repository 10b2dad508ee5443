#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace VornTest {

// Captures every engine log entry while alive; restores the previous sink on destruction.
class LogCapture {
public:
    struct Entry {
        Engine::LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const;
    std::vector<std::string> Errors() const;
    std::vector<std::string> Warnings() const;
    size_t Count() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Engine::Log::Sink previous_;
};

}  // namespace VornTest

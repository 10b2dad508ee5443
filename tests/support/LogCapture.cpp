/*
 * Swaps the engine's log sink for one that appends entries to a list, and puts the earlier sink
 * back on destruction. Writer and readers share one mutex, and the readers return copies, so a
 * test can inspect entries while other threads log.
 */
#include "support/LogCapture.h"

namespace VornTest {

LogCapture::LogCapture() {
    // The sink holds `this`, so nested captures must end in reverse order; otherwise the inner one
    // would reinstall a sink pointing at a destroyed object.
    previous_ = Engine::Log::SetSink([this](Engine::LogLevel level, std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Engine::Log::SetSink(std::move(previous_)); }

std::vector<LogCapture::Entry> LogCapture::Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::Errors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.level == Engine::LogLevel::Error) out.push_back(e.text);
    return out;
}

std::vector<std::string> LogCapture::Warnings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.level == Engine::LogLevel::Warning) out.push_back(e.text);
    return out;
}

size_t LogCapture::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

}  // namespace VornTest

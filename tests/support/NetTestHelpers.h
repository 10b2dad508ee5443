#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/net/BlockingRequest.h"
#include "engine/net/Settings.h"
#include "engine/net/WebRequest.h"

namespace VornTest {

// Deterministic bytes of the given size.
inline std::string PatternBytes(size_t size, uint32_t seed = 1) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

struct ReadResult {
    std::string body;
    size_t largestRead = 0;
    int64_t last = 0;  // the final ReadBody result: 0 at the end, -1 on failure
};

inline ReadResult ReadAll(Engine::Net::BlockingRequest& request, size_t bufferSize = 4096) {
    ReadResult result;
    std::string buffer(bufferSize, '\0');
    for (;;) {
        int64_t n = request.ReadBody(buffer.data(), buffer.size());
        if (n <= 0) {
            result.last = n;
            return result;
        }
        result.largestRead = std::max(result.largestRead, static_cast<size_t>(n));
        result.body.append(buffer.data(), static_cast<size_t>(n));
    }
}

// Polls until the request is done; gives up after a generous bound so a fault cannot hang the suite.
inline void PollUntilDone(Engine::Net::WebRequest& request) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
        Engine::Net::PollWebRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Restores the process-wide trusted roots.
class CaFileScope {
public:
    explicit CaFileScope(const std::string& path) : previous_(Engine::Net::Settings::CaFile()) {
        Engine::Net::Settings::SetCaFile(path);
    }
    ~CaFileScope() { Engine::Net::Settings::SetCaFile(previous_); }

private:
    std::string previous_;
};

}  // namespace VornTest

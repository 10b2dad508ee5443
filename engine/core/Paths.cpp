#include "engine/core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace Engine {
namespace {
struct State {
    std::mutex mutex;
    std::string data, persistent, streaming, temp;
    bool dataSet = false, persistentSet = false, streamingSet = false, tempSet = false;
};
State& S() {
    static State s;
    return s;
}
std::string DefaultData() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}
std::string DefaultPersistent() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/vornstage";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/vornstage";
    return DefaultData() + "/persistent";
}
std::string DefaultTemp() {
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    return (ec ? std::string("/tmp") : p.string()) + "/vornstage";
}
}  // namespace

std::string Paths::DataPath() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.dataSet ? s.data : DefaultData();
}
std::string Paths::PersistentDataPath() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.persistentSet ? s.persistent : DefaultPersistent();
}
std::string Paths::StreamingAssetsPath() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.streamingSet) return s.streaming;
    return (s.dataSet ? s.data : DefaultData()) + "/StreamingAssets";
}
std::string Paths::TemporaryCachePath() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.tempSet ? s.temp : DefaultTemp();
}

void Paths::SetDataPath(std::string path) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.data = std::move(path);
    s.dataSet = true;
}
void Paths::SetPersistentDataPath(std::string path) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.persistent = std::move(path);
    s.persistentSet = true;
}
void Paths::SetStreamingAssetsPath(std::string path) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.streaming = std::move(path);
    s.streamingSet = true;
}
void Paths::SetTemporaryCachePath(std::string path) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.temp = std::move(path);
    s.tempSet = true;
}
void Paths::Reset() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.dataSet = s.persistentSet = s.streamingSet = s.tempSet = false;
}

}  // namespace Engine

#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/vornstage/StageConfig.h"
#include "engine/java/FakeBackend.h"
#include "framework/IRelease.h"

namespace VornStage {

// The program's standard output: one JSON object per line, flushed at once. Counts the host
// notifications by name for the host script's waits. Any thread.
class StageOutput {
public:
    explicit StageOutput(std::FILE* out) : out_(out) {}
    void Notification(const std::string& call, const nlohmann::ordered_json& args);
    void Event(const std::string& event, const nlohmann::ordered_json& args);
    int Count(const std::string& call) const;

private:
    void Line(const nlohmann::ordered_json& line);
    std::FILE* out_;
    mutable std::mutex mutex_;
    std::map<std::string, int, std::less<>> counts_;
};

// The ten notifications a host receives (the three queries are answered, not printed).
const std::vector<std::string>& NotificationNames();

// A fake Java host with the host class and its "INSTANCE": answers unityGetAppInfo,
// unityGetCharacterConfigPath and CheckAssetExist from the configuration and writes every
// notification to the output, keeping no record of the calls (a run may last for days). Installed as
// the process-wide backend while alive.
class FakeStageHost {
public:
    FakeStageHost(const StageConfig& config, StageOutput& output);
    ~FakeStageHost();
    FakeStageHost(const FakeStageHost&) = delete;
    FakeStageHost& operator=(const FakeStageHost&) = delete;
    Engine::Java::FakeBackend& Backend() { return *fake_; }

private:
    std::shared_ptr<Engine::Java::FakeBackend> fake_;
    std::shared_ptr<Engine::Java::Interop> previous_;
    Engine::Java::Object host_;
};

// Subscribes to every MessageCenter event and writes each raise to the output; the tokens
// unsubscribe.
std::vector<std::shared_ptr<VornSys::Base::IRelease>> TraceEvents(StageOutput& output);

}  // namespace VornStage

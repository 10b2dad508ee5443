#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apps/vornstage/HostScript.h"
#include "apps/vornstage/StageConfig.h"

namespace VornStage {

struct RunOptions {
    std::vector<ScriptStep> script;
    bool hasScript = false;
    // Frames run after the script; -1: 1 after a script, 300 without one.
    int frames = -1;
    // Frames per second of real time; 0 runs frames back to back.
    double fps = 60;
    // Folder for the persistent data, cache and preferences (overrides the configuration).
    std::optional<std::string> out;
    bool traceEvents = false;
    // The host: nullopt for the fake host answering from the configuration; otherwise the class
    // path of a real host bridge class, run in a JVM embedded in this process (JNI). The real host
    // answers its queries and receives the notifications itself.
    std::optional<std::string> jniClassPath;
    std::vector<std::string> jvmOptions;
};

// Exit codes of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitWaitTimedOut = 2;

// Boots the stage with `config` (boot scene with StartUp, bridge, fake host), plays the script
// and runs the frames. Notifications (and traced events) go to `out`, logs to stderr.
int RunStage(const StageConfig& config, const RunOptions& options, std::FILE* out);

}  // namespace VornStage

#pragma once
#include <cstddef>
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
    // Frames per second of real time; 0 runs frames back to back (see kWaitFpsWhenBackToBack).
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
// The boot ended in an error: it told the host (unityUpdateError), or it stopped at once for want
// of usable application info from the host.
inline constexpr int kExitBootFailed = 3;

// What the exit codes mean, for --help.
inline constexpr const char* kExitCodesHelp =
    "Exit codes:\n"
    "  0  success\n"
    "  1  refused input (options, configuration, host script) or no host to run against\n"
    "  2  a wait of the host script was not answered within its bound\n"
    "  3  the boot ended in an error: reported to the host (unityUpdateError), or no usable\n"
    "     application info from the host";

// Longest log line the program writes; outside values are cut to fit.
inline constexpr std::size_t kMaxLogEntryBytes = 4096;

// Frames per second of real time: 0 (back to back) or within this range.
inline constexpr double kMinFps = 0.01;
inline constexpr double kMaxFps = 1e6;
// Back to back, a wait also lasts as long as its frames would at this rate, so that work on other
// threads (the version query, downloads) can answer it.
inline constexpr double kWaitFpsWhenBackToBack = 60;

// Boots the stage with `config` (boot scene with StartUp, bridge, fake host), plays the script
// and runs the frames. Notifications (and traced events) go to `out`, logs to stderr. Returns one
// of the exit codes above; a timed-out wait is told before a boot error.
int RunStage(const StageConfig& config, const RunOptions& options, std::FILE* out);

}  // namespace VornStage

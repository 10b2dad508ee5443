// vornstage: runs the stage headless against a host configuration or the embedded demo.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "apps/vornstage/StageDemo.h"
#include "apps/vornstage/StageRun.h"
#include "engine/core/Log.h"

namespace {

// 0, or a finite rate whose frame time fits the clock.
const CLI::Validator kFrameRate(
    [](std::string& text) -> std::string {
        // CLI11 takes an empty return as acceptance and any other text as the error. Text that
        // doesn't convert to a double is refused, and so is NaN, which fails both the test against
        // 0 and isfinite. For example 0 and 0.01 pass, while 0.005 and inf don't.
        double fps = 0;
        bool ok = CLI::detail::lexical_cast(text, fps) &&
                  (fps == 0 || (std::isfinite(fps) && fps >= VornStage::kMinFps && fps <= VornStage::kMaxFps));
        if (ok) return {};
        std::ostringstream rule;
        // At the default precision of 6 the upper limit would print as 1e+06; with 10 digits it
        // reads 1000000.
        rule << std::setprecision(10);
        rule << "must be 0 or a rate from " << VornStage::kMinFps << " to " << VornStage::kMaxFps
             << " frames per second, not \"" << Engine::Log::Cut(text, 64) << "\"";
        return rule.str();
    },
    "FPS");

}  // namespace

int main(int argc, char** argv) {
    // Set before parsing and loading, so the cap already holds for the error logged in the catch
    // below, whose text can carry outside values.
    Engine::Log::SetMaxEntryBytes(VornStage::kMaxLogEntryBytes);
    CLI::App app{"vornstage: the stage, headless, against a fake host"};
    // Exactly one subcommand has to be given, so a run and a demo can't be mixed in one call.
    app.require_subcommand(1);

    std::string configPath;
    std::string scriptPath;
    VornStage::RunOptions options;
    std::string out;
    CLI::App* run = app.add_subcommand("run", "boot with a host configuration and play a host script");
    run->add_option("--config", configPath, "host configuration (JSON)")->required();
    run->add_option("--host-script", scriptPath, "host script file, or - for standard input");
    // The check keeps -1 from being typed, which leaves that value free to mean that no count was
    // given.
    run->add_option("--frames", options.frames, "frames to run after the script (default 1, 300 without a script)")
        ->check(CLI::NonNegativeNumber);
    run->add_option("--fps", options.fps,
                    "frames per second of real time; 0 runs frames back to back (a wait then lasts at least as "
                    "long as its frames would at 60 per second)")
        ->check(kFrameRate);
    run->add_option("--out", out, "folder for persistent data, cache and preferences");
    run->add_flag("--trace-events", options.traceEvents, "also print every MessageCenter event raised");
    std::string host = "fake";
    std::string classPath;
    run->add_option("--host", host, "fake (answers from the configuration, prints notifications) or jni")
        ->check(CLI::IsMember({"fake", "jni"}));
    run->add_option("--classpath", classPath, "jni: class path holding the host bridge class");
    run->add_option("--jvm-option", options.jvmOptions, "jni: a JVM option (repeatable)");

    std::string demoOut;
    double demoFps = 120;
    CLI::App* demo = app.add_subcommand("demo", "serve the sample package on 127.0.0.1, boot online, play the demo script");
    demo->add_option("--out", demoOut, "folder for the stage's files (default: a fresh temporary folder)");
    demo->add_option("--fps", demoFps,
                     "frames per second of real time; 0 runs frames back to back (a wait then lasts at least as "
                     "long as its frames would at 60 per second)")
        ->check(kFrameRate);
    for (CLI::App* command : {&app, run, demo}) command->footer(VornStage::kExitCodesHelp);

    // The macro returns from main itself when parsing stops early, as for --help, so the code
    // below sees only options that passed their checks.
    CLI11_PARSE(app, argc, argv);

    // Loading the configuration, reading the script and the run itself report refused input by
    // throwing; the catch turns any std::exception into one log line and kExitUsage.
    try {
        if (run->parsed()) {
            VornStage::StageConfig config = VornStage::StageConfig::Load(configPath);
            if (!scriptPath.empty()) {
                options.script = VornStage::ParseHostScript(VornStage::ReadHostScript(scriptPath));
                // Kept apart from the steps so that a script without any steps still counts as
                // one: with frames at -1 it is followed by 1 frame, not 300.
                options.hasScript = true;
            }
            // Left unset when the option is missing, because a set value overrides the folder from
            // the configuration.
            if (!out.empty()) options.out = out;
            if (host == "jni") {
                // This rule spans two options, so it is checked here after parsing. With the fake
                // host a given class path is simply not used.
                if (classPath.empty()) throw std::runtime_error("--host jni needs --classpath");
                options.jniClassPath = classPath;
            }
            int code = VornStage::RunStage(config, options, stdout);
            if (options.jniClassPath) {
                // The embedded VM's threads run until the process ends: leave without running the
                // VM library's static destructors under them (its signal checker then sees torn state).
                std::fflush(nullptr);
                // _Exit doesn't flush stdio buffers, hence the fflush just before it; without
                // that, notifications still buffered in stdout could be lost when it is a pipe or
                // a file.
                std::_Exit(code);
            }
            return code;
        }
        if (demo->parsed()) {
            std::optional<std::string> where;
            if (!demoOut.empty()) where = demoOut;
            return VornStage::RunDemo(VornStage::DefaultDemoFiles(), where, demoFps, stdout);
        }
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("vornstage: ") + e.what());
        return VornStage::kExitUsage;
    }
    return VornStage::kExitUsage;
}

/*
 * Runs the vornstage program end to end as a separate process and judges it from outside: by exit
 * code, by the JSON lines on stdout and by the messages on stderr. Tests write their configs and
 * host scripts into a temporary folder of their own, start the program through RunVornstage and
 * inspect the result. Most start from the offline config, which has no package and therefore ends
 * the boot in an error; adding the sample package, or a cache left by a demo run, lets the boot
 * complete. The exit codes checked are 0 for success, 1 for refused input, 2 for an unanswered
 * wait and 3 for a boot error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "StageProcess.h"
#include "engine/assets/Signature.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

using VornStageTest::RunVornstage;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and zero bytes exactly as given. The temporary stream closes at the
// end of the statement, so the file is complete before a process is started on it.
void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// No network: the boot takes the local road at once; the host script drives the bridge.
const char* kOfflineConfig = R"({"appInfo":["Pixel","5.0.1","store","1.2.0","http://127.0.0.1:9/"],
  "reachability":0,"characterConfigPath":"avatar.json"})";

// No network, with the sample package built in: the boot goes all the way to the sample stage logic.
std::string SampleOfflineConfig() {
    // The base config has neither "paths" nor "keys"; indexing creates both objects. The package
    // and the key that verifies it are added together.
    nlohmann::json c = nlohmann::json::parse(kOfflineConfig);
    c["paths"]["streaming"] = std::string(VORN_SAMPLE_DIR) + "/streaming";
    c["keys"]["publicKeyFile"] = std::string(VORN_SAMPLE_DIR) + "/keys/sample.pub";
    return c.dump();
}

}  // namespace

TEST(E2eVornstageRun, ExitCodeSaysHowTheBootEnded) {
    VornTest::TempDir dir;
    Write(dir.Path() / "sample.json", SampleOfflineConfig());
    Write(dir.Path() / "nopackage.json", kOfflineConfig);
    Write(dir.Path() / "empty.json", "{}");
    Write(dir.Path() / "rawinfo.json", R"({"appInfo":"not a parameter list","reachability":0})");
    Write(dir.Path() / "frames.txt", "frames 3\n");
    Write(dir.Path() / "boot.txt", "wait unityLoadComplete 2000\n");
    // The number after the notification name is a bound in frames. Without a package the load
    // never completes, so 30 frames run out and the exit code is 2, although the boot error is
    // also reported; the unanswered wait takes precedence over code 3.
    Write(dir.Path() / "short.txt", "wait unityLoadComplete 30\n");
    struct Case {
        const char* config;
        const char* script;  // empty: none
        int code;
        const char* notification;  // what the host heard; nullptr: the frames may end before the boot does
    } cases[] = {
        {"sample.json", "", 0, nullptr},
        {"sample.json", "boot.txt", 0, "unityLoadComplete"},
        {"nopackage.json", "", 3, "unityUpdateError"},
        {"nopackage.json", "frames.txt", 3, "unityUpdateError"},
        // A wait that is not answered says so first.
        {"nopackage.json", "short.txt", 2, "unityUpdateError"},
        // Without usable application info from the host the boot stops at once (the log says why).
        {"empty.json", "", 3, nullptr},
        {"rawinfo.json", "frames.txt", 3, nullptr},
    };
    for (const Case& c : cases) {
        // The output folder also holds the package cache, so a leftover from the previous case
        // could let a boot succeed that should find no package.
        fs::remove_all(dir.Path() / "out");
        std::vector<std::string> args = {"run", "--config", (dir.Path() / c.config).string(), "--fps", "0",
                                         "--out", (dir.Path() / "out").string()};
        // An empty script name leaves the option out altogether instead of passing an empty path.
        if (*c.script) args.insert(args.end(), {"--host-script", (dir.Path() / c.script).string()});
        auto r = RunVornstage(args, dir.Path());
        EXPECT_EQ(r.code, c.code) << c.config << " " << c.script << "\n" << r.err;
        // Exactly one notification is expected, so a repeated report fails as well as a missing
        // one.
        if (c.notification) {
            EXPECT_EQ(r.Calls(c.notification).size(), 1u) << c.config << " " << c.script << "\n" << r.out;
        }
        // Exit code 0 alone could hide an error that was reported to the host, so its absence is
        // checked too.
        if (c.code == 0) {
            EXPECT_TRUE(r.Calls("unityUpdateError").empty()) << r.out;
        }
    }
    auto help = RunVornstage({"run", "--help"}, dir.Path());
    EXPECT_EQ(help.code, 0);
    // The help text has to list the same codes that the table above relies on.
    for (const char* line : {"0  success", "1  refused input", "2  a wait", "3  the boot ended in an error"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
}

TEST(E2eVornstageRun, DamagedCacheEndsTheRunWithTheBootError) {
    VornTest::TempDir dir;
    // A good online run leaves the package in the cache and its version in the preferences.
    ASSERT_EQ(RunVornstage({"demo", "--fps", "0", "--out", (dir.Path() / "good").string()}, dir.Path()).code, 0);
    // Kept relative, so the same path works below the good run and below the copy made for each
    // case.
    const fs::path cache = fs::path("persistent") / "PackageCache" / "DefaultPackage";
    fs::path manifest;
    // The manifest is found by its extension, which keeps its full file name out of the test.
    for (const auto& e : fs::directory_iterator(dir.Path() / "good" / cache))
        if (e.path().extension() == ".manifest") manifest = e.path().filename();
    // With an empty name, c / manifest below would denote the cache folder itself, and the damage
    // would hit the wrong target.
    ASSERT_FALSE(manifest.empty());
    // No streaming path is set, so the boot has no built-in package to fall back on and depends on
    // the cache. The public key is needed for the undamaged case to pass.
    nlohmann::json config = nlohmann::json::parse(kOfflineConfig);
    config["keys"]["publicKeyFile"] = std::string(VORN_SAMPLE_DIR) + "/keys/sample.pub";
    Write(dir.Path() / "config.json", config.dump());
    Write(dir.Path() / "boot.txt", "wait unityLoadComplete 2000\n");
    // The damage function gets the cache folder of the copy, not of the good run. The first case
    // changes nothing and proves that the copy itself boots; without it, the failures below could
    // come from the copying.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        int code;
    } cases[] = {
        {"kept as it was", [](const fs::path&) {}, 0},
        {"manifest cut short", [&](const fs::path& c) { fs::resize_file(c / manifest, 10); }, 3},
        {"manifest empty", [&](const fs::path& c) { fs::resize_file(c / manifest, 0); }, 3},
        {"manifest garbage", [&](const fs::path& c) { Write(c / manifest, std::string(300, '\x5a')); }, 3},
        {"signature zero", [&](const fs::path& c) { Write(c / (manifest.string() + ".sig"), std::string(64, '\0')); }, 3},
        {"version record garbage", [&](const fs::path& c) { Write(c / "DefaultPackage_1.0.0.version", "{"); }, 3},
    };
    for (const Case& c : cases) {
        const fs::path out = dir.Path() / "run";
        // Each case starts from a fresh copy, so damage does not add up and the good run stays
        // intact for the next one.
        fs::remove_all(out);
        fs::copy(dir.Path() / "good", out, fs::copy_options::recursive);
        c.damage(out / cache);
        std::vector<std::string> args = {"run", "--config", (dir.Path() / "config.json").string(), "--fps", "0",
                                         "--out", out.string()};
        // The wait is given just to the case that should succeed, to keep it running until the
        // load completes. In a failing case it could go unanswered and turn the expected code 3
        // into 2.
        if (c.code == 0) args.insert(args.end(), {"--host-script", (dir.Path() / "boot.txt").string()});
        auto r = RunVornstage(args, dir.Path());
        EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.err;
        // The notification has to agree with the code: one load completion for 0, one update error
        // for 3.
        EXPECT_EQ(r.Calls(c.code == 0 ? "unityLoadComplete" : "unityUpdateError").size(), 1u) << c.what << "\n" << r.out;
    }
}

TEST(E2eVornstageRun, SampleStageTellsTheHostItsStageAsJson) {
    VornTest::TempDir dir;
    Write(dir.Path() / "config.json", SampleOfflineConfig());
    // Quotes, a backslash and a newline all need escaping in JSON, so a layer that pastes the name
    // in unescaped would break the result.
    const std::string name = "Hall \"A\" \\ 1\n";
    // dump() writes the newline in the name as the two characters \n, so the call stays on one
    // script line. The final wait has no bound of its own and holds the run until the host has its
    // answer.
    Write(dir.Path() / "script.txt",
          "wait unityLoadComplete 2000\ncall setStageInfo " +
              nlohmann::json{{"Params", {"", name, true, ""}}}.dump() + "\nwait unitySetStageInfo\n");
    auto r = RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--host-script",
                           (dir.Path() / "script.txt").string(), "--fps", "0", "--out", (dir.Path() / "out").string()},
                          dir.Path());
    ASSERT_EQ(r.code, 0) << r.err;
    auto calls = r.Calls("unitySetStageInfo");
    // Has to stop the test on failure, since the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u) << r.out;
    // The stage name arrives twice: plain as the second argument, and inside the JSON text of the
    // first.
    EXPECT_EQ(calls[0]["args"][1], name);
    // With exceptions turned off, bad JSON gives a discarded value, so the assertion can show the
    // offending text instead of the test ending in a parse exception.
    nlohmann::json info = nlohmann::json::parse(calls[0]["args"][0].get<std::string>(), nullptr, false);
    ASSERT_FALSE(info.is_discarded()) << calls[0]["args"][0];
    // Compared as parsed values, so key order and spacing in the text do not matter.
    EXPECT_EQ(info, (nlohmann::json{{"stage", name}, {"ready", true}}));
}

TEST(E2eVornstageRun, OutsideValuesInLogLinesAreCut) {
    VornTest::TempDir dir;
    // 2 << 20 is 2097152 characters, far above the line limit checked below, so a value logged in
    // full is sure to exceed it.
    const std::string huge(2 << 20, 'P');
    nlohmann::json config = nlohmann::json::parse(kOfflineConfig);
    config["boot"]["packageName"] = huge;
    Write(dir.Path() / "hugename.json", config.dump());
    Write(dir.Path() / "config.json", kOfflineConfig);
    Write(dir.Path() / "calls.txt", "frames 3\ncall " + huge + " " + huge + "\nframes 3\n");
    Write(dir.Path() / "unreadable.txt", "frames 3\n" + huge + "\n");
    // The long value enters by three roads: as the package name in the config, as the method and
    // argument of a script call, and as a script step that cannot be understood.
    const std::pair<const char*, std::string> runs[] = {
        {"hugename.json", std::string()},
        {"config.json", (dir.Path() / "calls.txt").string()},
        {"config.json", (dir.Path() / "unreadable.txt").string()},
    };
    for (const auto& [configName, script] : runs) {
        std::vector<std::string> args = {"run", "--config", (dir.Path() / configName).string(), "--fps", "0",
                                         "--frames", "3", "--out", (dir.Path() / "out").string()};
        if (!script.empty()) args.insert(args.end(), {"--host-script", script});
        auto r = RunVornstage(args, dir.Path());
        // Proves that the value was logged at all; without this, a run that printed nothing would
        // pass the length check. The failure message is itself cut to 300 characters.
        EXPECT_NE(r.err.find("PPPP"), std::string::npos) << r.err.substr(0, 300);
        // The limit applies to the longest line and leaves room for the text around a shortened
        // value.
        EXPECT_LE(VornTest::LongestLine(r.err), 4200u);
    }
}

TEST(E2eVornstageRun, FramesBackToBackStillWaitForTheServer) {
    VornTest::TempDir dir;
    auto r = RunVornstage({"demo", "--fps", "0", "--out", (dir.Path() / "out").string()}, dir.Path());
    // With --fps 0 frames are not paced, so the demo must not use up its frames before the server
    // has answered. Code 0 and both scene switches show that it got to the end.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Calls("unitySwitchSceneComplete").size(), 2u) << r.out;
}

TEST(E2eVornstageRun, FrameRateMustBeZeroOrAFiniteRateInRange) {
    VornTest::TempDir dir;
    Write(dir.Path() / "config.json", kOfflineConfig);
    // Covers values that are not finite, negative, outside the range at either end, not a number,
    // and empty. Both subcommands are tried, since both take the option.
    for (const char* fps : {"nan", "-nan", "inf", "-1", "1e-10", "0.001", "1e300", "x", ""}) {
        for (const char* sub : {"run", "demo"}) {
            std::vector<std::string> args = {sub, "--fps", fps, "--out", (dir.Path() / "out").string()};
            // The run command gets a config so that the refusal can be put down to --fps; demo is
            // started without one.
            if (std::string(sub) == "run") args.insert(args.end(), {"--config", (dir.Path() / "config.json").string()});
            auto r = RunVornstage(args, dir.Path());
            EXPECT_NE(r.code, 0) << sub << " --fps " << fps;
            // The message has to name the option, which tells this refusal from any other non-zero
            // exit; the empty stdout shows that no notification went out first.
            EXPECT_NE(r.err.find("--fps"), std::string::npos) << sub << " --fps " << fps << "\n" << r.err;
            EXPECT_TRUE(r.Lines().empty()) << sub << " --fps " << fps;
        }
    }
    // Together with the refused values this brackets the range: 0.001 is refused and 0.01
    // accepted, 1e6 accepted and 1e300 refused. With --frames 0 the run ends before the boot can
    // report its missing package, so code 0 shows that the rate was taken.
    for (const char* fps : {"0", "0.01", "1e6"}) {
        auto r = RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--fps", fps, "--frames", "0",
                               "--out", (dir.Path() / "out").string()},
                              dir.Path());
        EXPECT_EQ(r.code, 0) << fps << "\n" << r.err;
    }
}

TEST(E2eVornstageRun, HostScriptDrivesTheBridge) {
    VornTest::TempDir dir;
    Write(dir.Path() / "config.json", kOfflineConfig);
    // The three calls between "focus false" and "focus true" arrive while the program is paused
    // and are treated differently, which the expected event list below spells out.
    Write(dir.Path() / "script.txt",
          "# pause, remember a model change, replay it on focus\n"
          "frames 2\n"
          "focus false\n"
          "call changeModel {\"Params\":[\"a\",true,false,false,0,\"\"]}\n"
          "call setSongTime {\"Params\":[2.5]}\n"
          "call selectModel {\"Params\":[\"b\",1]}\n"
          "frames 2\n"
          "focus true\n"
          "frames 2\n"
          "call getCurrentSceneType\n"
          "call nativeOnTouchesBegan {\"Params\":[0.25,0.75]}\n"
          "frames 1\n");
    auto r = RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--host-script",
                           (dir.Path() / "script.txt").string(), "--fps", "0", "--out", (dir.Path() / "out").string(),
                           "--trace-events"},
                          dir.Path());
    // The script ran; the boot found no package, told the host, and the exit code says so.
    ASSERT_EQ(r.code, 3) << r.err;
    auto lines = r.Lines();
    std::vector<std::string> events;
    // Stays -1 if ChangeModel is never traced, so the frame check at the end fails too.
    int changeFrame = -1;
    for (auto& l : lines) {
        ASSERT_TRUE(l.contains("frame"));
        // With --trace-events stdout mixes event lines with the host's notification lines; those
        // without "event" are passed over, and the order of the rest is kept.
        if (l.contains("event")) {
            events.push_back(l["event"].get<std::string>());
            if (l["event"] == "ChangeModel") {
                // The arguments must come back with the types they were sent with: booleans stay
                // booleans and 0 stays a number.
                EXPECT_EQ(l["args"], nlohmann::json::parse(R"(["a",true,false,false,0,""])"));
                changeFrame = l["frame"].get<int>();
            }
            if (l["event"] == "NativeOnTouchesBegan") {
                EXPECT_EQ(l["args"], nlohmann::json::parse("[0.25,0.75]"));
            }
        }
    }
    // selectModel is dropped while paused, setSongTime is not; the model change comes back with focus.
    EXPECT_EQ(events, (std::vector<std::string>{"SetSongTime", "ChangeModel", "GetCurrentSceneType",
                                                "NativeOnTouchesBegan"}));
    // Frames count from 0: two frames before the pause (0 and 1) and two during it (2 and 3) make
    // 4 the first one after focus returns.
    EXPECT_EQ(changeFrame, 4);  // delivered with the focus change, in the first frame after "focus true"
    // The offline boot gets as far as the package steps.
    EXPECT_NE(r.err.find("error: "), std::string::npos);
    // The offline config carries usable application info, so the error on stderr has to come from
    // a later step of the boot.
    EXPECT_EQ(r.err.find("GetAppInfo Error!"), std::string::npos);
}

TEST(E2eVornstageRun, ScriptFromStandardInputAndWaits) {
    VornTest::TempDir dir;
    Write(dir.Path() / "config.json", kOfflineConfig);
    Write(dir.Path() / "script.txt", "frames 1\nwait unitySetStageInfo 5\nframes 100\n");
    // "-" makes the program read the script from standard input, which the last argument of
    // RunVornstage connects to the script file.
    auto r = RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--host-script", "-", "--fps", "0",
                           "--out", (dir.Path() / "out").string()},
                          dir.Path(), (dir.Path() / "script.txt").string());
    // Nothing sends that notification here: the wait gives up after its bound and the run fails.
    EXPECT_EQ(r.code, 2);
    // The message gives the script line of the wait, here the second, and its bound of 5 frames.
    EXPECT_NE(r.err.find("line 2: no unitySetStageInfo within 5 frames"), std::string::npos) << r.err;
    EXPECT_TRUE(r.Calls("unitySetStageInfo").empty());
}

TEST(E2eVornstageRun, UsageErrors) {
    VornTest::TempDir dir;
    // An out-of-range play mode in JSON that otherwise parses, as opposed to the file that does
    // not exist below.
    Write(dir.Path() / "bad.json", "{\"boot\":{\"playMode\":7}}");
    Write(dir.Path() / "config.json", kOfflineConfig);
    Write(dir.Path() / "bad.txt", "jump\n");
    EXPECT_EQ(RunVornstage({"run", "--config", (dir.Path() / "bad.json").string()}, dir.Path()).code, 1);
    EXPECT_EQ(RunVornstage({"run", "--config", (dir.Path() / "missing.json").string()}, dir.Path()).code, 1);
    auto r = RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--host-script",
                           (dir.Path() / "bad.txt").string()},
                          dir.Path());
    EXPECT_EQ(r.code, 1);
    // Apart from the code, the message must quote the unknown step and its line, so that the user
    // can find it in the script.
    EXPECT_NE(r.err.find("line 1: unknown step \"jump\""), std::string::npos) << r.err;
    // Without a subcommand the exact code is left open; it just must not be success.
    EXPECT_NE(RunVornstage({}, dir.Path()).code, 0);
}

TEST(E2eVornstageRun, RefusedInputIsOneLineBeforeTheBoot) {
    VornTest::TempDir dir;
    // Writes a variant of the working sample config with one change and returns its path, so a
    // refusal can be traced to that change alone.
    auto configWith = [&](const char* name, const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json c = nlohmann::json::parse(SampleOfflineConfig());
        change(c);
        Write(dir.Path() / name, c.dump());
        return (dir.Path() / name).string();
    };
    // A genuine private key, so the refusal rests on the kind of key and not on unreadable
    // content.
    Write(dir.Path() / "private.pem", Engine::Assets::Signature::GenerateKeyPair().privatePem);
    Write(dir.Path() / "script.txt", "frames 1\n");
    fs::create_directories(dir.Path() / "folder");
    const std::string folder = (dir.Path() / "folder").string();
    // The unchanged config, for the cases where the script is what gets refused.
    const std::string sample = configWith("sample.json", [](auto&) {});
    struct Case {
        const char* what;
        std::string config;
        std::string script;     // --host-script value; empty: none
        std::string stdinFile;  // empty: /dev/null
        // Text that stderr must contain. The size limits in it are 16777216 bytes for a script and
        // 1048576 for a key; /dev/zero never ends, so the program has to stop reading at the limit
        // rather than look for the end of the file.
        std::string problem;
    } cases[] = {
        {"endless script", sample, "/dev/zero", "", "--host-script /dev/zero: larger than 16777216 bytes"},
        {"endless standard input", sample, "-", "/dev/zero",
         "--host-script - (standard input): larger than 16777216 bytes"},
        {"script is a folder", sample, folder, "", "--host-script " + folder + ": is a folder"},
        {"endless key", configWith("zero.json", [](auto& c) { c["keys"]["publicKeyFile"] = "/dev/zero"; }),
         (dir.Path() / "script.txt").string(), "",
         "keys.publicKeyFile /dev/zero is not a public key: larger than 1048576 bytes"},
        {"key is a folder", configWith("folder.json", [&](auto& c) { c["keys"]["publicKeyFile"] = folder; }), "", "",
         "keys.publicKeyFile " + folder + ": is a folder"},
        {"private key as the public one",
         configWith("private.json", [](auto& c) { c["keys"]["publicKeyFile"] = "private.pem"; }), "", "",
         "keys.publicKeyFile " + (dir.Path() / "private.pem").string() + " is not a public key"},
        {"package name with a slash", configWith("slash.json", [](auto& c) { c["boot"]["packageName"] = "a/b"; }), "",
         "", "\"boot.packageName\" must be one path component without '_', not \"a/b\""},
        {"empty package name", configWith("empty.json", [](auto& c) { c["boot"]["packageName"] = ""; }), "", "",
         "\"boot.packageName\" must be one path component without '_', not \"\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "--config", c.config, "--fps", "0", "--frames", "3",
                                         "--out", (dir.Path() / "out").string()};
        if (!c.script.empty()) args.insert(args.end(), {"--host-script", c.script});
        // An empty stdinFile gives the process an empty input, so just the case that reads
        // standard input gets endless data.
        auto r = RunVornstage(args, dir.Path(), c.stdinFile);
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("error: vornstage: "), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.what << "\n" << r.err;
        // Counting newlines holds the output to a single line, so neither a second message nor any
        // boot log may follow.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.what << "\n" << r.out;
        // The missing output folder shows that the refusal came before the program began to write.
        // The folder is shared by all cases, so one that created it would fail the later ones too.
        EXPECT_FALSE(fs::exists(dir.Path() / "out")) << c.what;
    }
}

#ifdef VORN_JNI_TEST_CLASSES
// A real Java host bridge class in a JVM embedded in the program: the host answers the boot's
// queries and receives the notifications; every JNI call is checked by the VM.
TEST(E2eVornstageRun, JniHost) {
    VornTest::TempDir dir;
    // Leaves out "appInfo", unlike the offline config: here the Java host has to supply it when
    // the boot asks.
    Write(dir.Path() / "config.json", R"({"reachability":0,"paths":{"streaming":"streaming"}})");
    // The JVM handles SIGSEGV itself, and LeakSanitizer cannot run beside it (sanitizer builds).
    const std::vector<std::string> jvmEnvironment = {
        "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"};
    Write(dir.Path() / "script.txt", "frames 5\ncall getQualitySettings\nframes 2\n");
    // -Xcheck:jni makes the VM print warnings about misused JNI calls, which the search for
    // "WARNING" below picks up. The second VM option makes it print a line of its own, needed to
    // see where VM output ends up.
    auto r = RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--host", "jni", "--classpath",
                           VORN_JNI_TEST_CLASSES, "--jvm-option=-Xcheck:jni", "--jvm-option=-XX:+PrintCommandLineFlags",
                           "--host-script", (dir.Path() / "script.txt").string(), "--fps", "0", "--out",
                           (dir.Path() / "out").string(), "--trace-events"},
                          dir.Path(), {}, jvmEnvironment);
    // The Java host heard the boot's error (no package), and the exit code says so.
    ASSERT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
    // Shows that the host's answer reached the boot; the config itself holds no application info.
    EXPECT_EQ(r.err.find("GetAppInfo Error!"), std::string::npos) << r.err;
    // What the VM prints goes to stderr; stdout carries only the notification lines.
    EXPECT_NE(r.err.find("-XX:+PrintCommandLineFlags"), std::string::npos) << r.err;
    auto lines = r.Lines();
    // Just the traced call from the script is expected: with this host, the boot's error goes to
    // the Java side and not to stdout.
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["event"], "GetQualitySettings");
    // Choosing the JNI host without a class path is refused with code 1.
    EXPECT_EQ(RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--host", "jni"}, dir.Path()).code, 1);

    // A class path without the host bridge class: no host to boot against.
    fs::create_directories(dir.Path() / "noclasses");
    // An empty folder is a valid class path, so the VM can start and the failure comes from
    // looking up the bridge class, which the message has to name.
    r = RunVornstage({"run", "--config", (dir.Path() / "config.json").string(), "--host", "jni", "--classpath",
                      (dir.Path() / "noclasses").string(), "--fps", "0", "--out", (dir.Path() / "out").string()},
                     dir.Path(), {}, jvmEnvironment);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("error: vornstage: host class com.pirkwell.juvo.unity.UnityJniBridge"), std::string::npos)
        << r.err;
}
#endif

/*
 * Checks two text readers: one turns a host script into a list of steps, the other turns a JSON
 * configuration into settings. Each has a parse call that takes text, tested with literals, and a
 * call that takes a path, tested with files in a temporary folder. Most refusals run through a
 * table of cases: the call sits in a try block, getting past it counts as a failure, and the
 * exception's text is checked because it has to tell the user which line, option, field or path is
 * wrong.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "apps/vornstage/HostScript.h"
#include "apps/vornstage/StageConfig.h"
#include "engine/assets/Signature.h"
#include "support/TempDir.h"

using VornStage::ParseHostScript;
using VornStage::ScriptError;
using VornStage::ScriptStep;
namespace fs = std::filesystem;

TEST(HostScript, ReadsEveryKindOfLine) {
    auto steps = ParseHostScript(
        "# boot\n"
        "\n"
        "wait unityLoadComplete\n"
        "wait unitySwitchSceneComplete 50\r\n"
        "call changeModel {\"Params\":[\"a\", true]}\n"
        "call getQualitySettings\n"
        "  focus false\n"
        "focus true\n"
        "frames 0\n"
        "frames 12");
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].kind, ScriptStep::Kind::Wait);
    EXPECT_EQ(steps[0].name, "unityLoadComplete");
    // A wait without a number gets the default count; the next one brings its own, 50.
    EXPECT_EQ(steps[0].count, VornStage::kDefaultWaitFrames);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].count, 50);
    EXPECT_EQ(steps[2].kind, ScriptStep::Kind::Call);
    EXPECT_EQ(steps[2].name, "changeModel");
    // The argument is the rest of the line as written, with its inner space, and not JSON written
    // out again.
    EXPECT_EQ(steps[2].text, "{\"Params\":[\"a\", true]}");
    EXPECT_EQ(steps[3].name, "getQualitySettings");
    EXPECT_FALSE(steps[3].text);
    EXPECT_EQ(steps[4].kind, ScriptStep::Kind::Focus);
    EXPECT_FALSE(steps[4].focus);
    EXPECT_TRUE(steps[5].focus);
    // Zero is a valid number of frames, while a wait of zero is refused further down.
    EXPECT_EQ(steps[6].count, 0);
    // The last line has no line end and still makes a step.
    EXPECT_EQ(steps[7].kind, ScriptStep::Kind::Frames);
    EXPECT_EQ(steps[7].count, 12);
    EXPECT_TRUE(ParseHostScript("").empty());
    EXPECT_TRUE(ParseHostScript("# only\n\n").empty());
}

TEST(HostScript, LfCrLfAndCrEachEndALine) {
    const char* lines[] = {"# boot", "frames 2", "", "call setSongTime {\"Params\":[2.5]}", "focus false", "frames 1"};
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const char* line : lines) text += std::string(line) + end;
        auto steps = ParseHostScript(text);
        // The line end is shown as its first character code and its length, because the raw
        // characters would be invisible: CR LF prints as 13 of 2, a lone CR as 13 of 1.
        ASSERT_EQ(steps.size(), 4u) << "line end " << int(end[0]) << " of " << std::strlen(end);
        EXPECT_EQ(steps[0].count, 2);
        EXPECT_EQ(steps[1].text, "{\"Params\":[2.5]}");
        EXPECT_EQ(steps[1].line, 4);
        EXPECT_EQ(steps[2].kind, ScriptStep::Kind::Focus);
        EXPECT_EQ(steps[3].line, 6);
        try {
            ParseHostScript(text + "jump" + end);
            ADD_FAILURE() << "jump";
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), "line 7: unknown step \"jump\"");
        }
    }
    // Mixed endings, and a CR LF counts once.
    auto steps = ParseHostScript("frames 1\r\rframes 2\r\n\nframes 3\n\rframes 4");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].line, 3);
    EXPECT_EQ(steps[2].line, 5);
    EXPECT_EQ(steps[3].line, 7);
}

TEST(HostScript, RefusesWhatItCannotRead) {
    // Covers an unknown word, missing names, a focus value that is neither true nor false, and
    // numbers that are negative, not digits, followed by a letter, zero for a wait, or too wide.
    const char* bad[] = {"jump 3", "call", "focus maybe", "frames -1", "frames x", "frames 3x", "wait", "wait a 0",
                         "frames 99999999999"};
    for (const char* line : bad) {
        try {
            ParseHostScript(std::string("# c\n") + line);
            ADD_FAILURE() << line;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("line 2: ", 0), 0u) << e.what();
        }
    }
}

TEST(HostScript, ANumberTooLargeIsToldWithItsBound) {
    // The sign is judged before the size: -99999999999 does not fit 32 bits either, yet it is
    // reported as below the minimum, which is 0 for frames and 1 for a wait. 2147483648 is one
    // past the largest accepted value, and 18446744073709551616 is one past what 64 unsigned bits
    // hold, so reading into a wider integer is not enough to tell.
    struct Case {
        const char* line;
        const char* problem;
    } cases[] = {
        {"frames 99999999999", "line 2: \"99999999999\" is too large (at most 2147483647)"},
        {"frames 2147483648", "line 2: \"2147483648\" is too large (at most 2147483647)"},
        {"wait unityLoadComplete 18446744073709551616", "line 2: \"18446744073709551616\" is too large (at most 2147483647)"},
        {"frames -99999999999", "line 2: expected a number of at least 0, got \"-99999999999\""},
        {"wait unityLoadComplete -99999999999", "line 2: expected a number of at least 1, got \"-99999999999\""},
    };
    for (const Case& c : cases) {
        try {
            ParseHostScript(std::string("# c\n") + c.line);
            ADD_FAILURE() << c.line;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.problem);
        }
    }
    EXPECT_EQ(ParseHostScript("frames 2147483647").at(0).count, 2147483647);
}

TEST(HostScript, ReadsABoundedSizeNamingTheOptionAndThePath) {
    VornTest::TempDir dir;
    // /dev/zero never comes to an end, so the limit has to be applied while reading and cannot
    // rest on a file size asked for beforehand.
    struct Case {
        std::string path;
        std::string problem;
    } cases[] = {
        {"/dev/zero", "--host-script /dev/zero: larger than 16777216 bytes"},
        {dir.Path().string(), "--host-script " + dir.Path().string() + ": is a folder"},
        {dir / "missing.txt", "cannot read host script " + (dir / "missing.txt")},
    };
    for (const Case& c : cases) {
        try {
            VornStage::ReadHostScript(c.path);
            ADD_FAILURE() << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.problem);
        }
    }
    // Up to the bound is read as a script.
    std::string text = "frames 1\n" + std::string(16777216 - 9, '#');
    // "frames 1" and its line end take 9 bytes and the filler takes the rest, so the file has
    // exactly 16777216. The temporary stream is destroyed at the end of the statement, which
    // closes the file before it is read.
    std::ofstream(dir / "big.txt", std::ios::binary) << text;
    EXPECT_EQ(VornStage::ReadHostScript(dir / "big.txt"), text);
    std::ofstream(dir / "big.txt", std::ios::binary) << text << '#';
    EXPECT_THROW(VornStage::ReadHostScript(dir / "big.txt"), std::runtime_error);
}

TEST(StageConfigFile, RefusesAPackageNameTheBootCannotUse) {
    for (const char* name : {"a/b", "", "..", ".", "a_b", "a b", "/abs", "x\\y"}) {
        // Building the JSON with the library escapes the name, so the one with a backslash reaches
        // the check as that name and not as a malformed escape.
        const std::string text = nlohmann::json{{"boot", {{"packageName", name}}}}.dump();
        try {
            VornStage::StageConfig::Parse(text, "");
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"boot.packageName\" must be one path component without '_', not \"" +
                                                 std::string(name) + "\""),
                      std::string::npos)
                << e.what();
        }
    }
    // A dot inside a name is accepted, as are hyphens and digits.
    EXPECT_EQ(VornStage::StageConfig::Parse(R"({"boot":{"packageName":"Other-Package.2"}})", "").packageName,
              "Other-Package.2");
}

TEST(StageConfigFile, RefusesAPublicKeyFileThatHoldsNoPublicKey) {
    VornTest::TempDir dir;
    auto keys = Engine::Assets::Signature::GenerateKeyPair();
    std::ofstream(dir / "key.pub", std::ios::binary) << keys.publicPem;
    std::ofstream(dir / "key.hex", std::ios::binary) << keys.publicHex << "\n";
    std::ofstream(dir / "private.pem", std::ios::binary) << keys.privatePem;
    std::ofstream(dir / "empty", std::ios::binary);
    {
        // Random bytes, and a file far larger than any key (most of it a hole).
        std::ofstream random(dir / "random", std::ios::binary);
        // A fixed start gives the same bytes on each run. The top byte is taken because the low
        // bits of such a generator repeat in short cycles.
        std::uint32_t x = 12345;
        // This makes exactly 1048576 bytes, the largest size allowed, so the file is refused for
        // its content and not for its size.
        for (int i = 0; i < (1 << 20); ++i) {
            x = x * 1664525u + 1013904223u;
            random.put(static_cast<char>(x >> 24));
        }
    }
    // The block above has closed its stream by now, so the copy gets all the bytes.
    fs::copy_file(dir / "random", dir / "huge");
    fs::resize_file(dir / "huge", 100u << 20);
    fs::create_directories(dir / "folder");
    // Rewrites the same config.json on each call, so a configuration has to be loaded before the
    // next one is made.
    auto configWith = [&](const std::string& keyFile) {
        std::ofstream(dir / "config.json", std::ios::binary)
            << nlohmann::json{{"keys", {{"publicKeyFile", keyFile}}}}.dump();
        return dir / "config.json";
    };
    struct Case {
        std::string keyFile;
        std::string problem;
    } cases[] = {
        {dir / "private.pem", "keys.publicKeyFile " + (dir / "private.pem") + " is not a public key"},
        {dir / "random", "keys.publicKeyFile " + (dir / "random") + " is not a public key"},
        {dir / "empty", "keys.publicKeyFile " + (dir / "empty") + " is not a public key"},
        {dir / "huge", "keys.publicKeyFile " + (dir / "huge") + " is not a public key: larger than 1048576 bytes"},
        {"/dev/zero", "keys.publicKeyFile /dev/zero is not a public key: larger than 1048576 bytes"},
        {dir / "folder", "keys.publicKeyFile " + (dir / "folder") + ": is a folder"},
        {dir / "missing", "cannot read the public key " + (dir / "missing")},
    };
    for (const Case& c : cases) {
        const std::string config = configWith(c.keyFile);
        try {
            VornStage::StageConfig::Load(config);
            ADD_FAILURE() << c.keyFile;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "configuration " + config + ": " + c.problem);
        }
    }
    // Both forms of a public key load, relative to the configuration's folder too.
    for (const char* keyFile : {"key.pub", "key.hex"}) {
        // The bare file name is resolved against the folder of config.json, not the working
        // directory.
        auto c = VornStage::StageConfig::Load(configWith(keyFile));
        EXPECT_EQ(c.publicKeyFile, dir / keyFile);
        // The PEM and the hex file have to give the same key, the one generated above.
        EXPECT_EQ(Engine::Assets::Signature::PublicKeyHex(VornStage::StageConfig::ReadPublicKeyFile(*c.publicKeyFile)),
                  keys.publicHex);
    }
}

TEST(StageConfigFile, ReadsAndResolves) {
    auto c = VornStage::StageConfig::Parse(
        R"({"appInfo":["d","v","c","1.2.0","http://x/"],"characterConfigPath":"a.json","paths":{"streaming":"s"},
            "reachability":0,"boot":{"playMode":1,"isLocalServer":true,"localManifest":"m_P_1"}})",
        "/base");
    // A list is wrapped as the value of Params and kept as JSON text; a string, like "raw" below,
    // is kept unchanged.
    EXPECT_EQ(c.appInfoReply, R"({"Params":["d","v","c","1.2.0","http://x/"]})");
    // Relative paths are joined to the folder given as the second argument of Parse.
    EXPECT_EQ(c.characterConfigPath, "/base/a.json");
    EXPECT_EQ(c.streamingPath, "/base/s");
    EXPECT_EQ(c.reachability, 0);
    EXPECT_EQ(c.playMode, Corvalo::BootPlayMode::OfflinePlayMode);
    EXPECT_TRUE(c.isLocalServer);
    EXPECT_EQ(c.localManifest, "m_P_1");
    EXPECT_EQ(c.packageName, "DefaultPackage");
    EXPECT_EQ(VornStage::StageConfig::Parse(R"({"appInfo":"raw"})", "").appInfoReply, "raw");
    EXPECT_THROW(VornStage::StageConfig::Parse(R"({"appInfo":[1]})", ""), std::runtime_error);
    EXPECT_THROW(VornStage::StageConfig::Parse(R"({"boot":{"playMode":3}})", ""), std::runtime_error);
    EXPECT_THROW(VornStage::StageConfig::Parse("[]", ""), std::runtime_error);
}

TEST(StageConfigFile, ANulByteAfterTheObjectIsTrailingContent) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL. A parser that stopped at the NUL would accept
    // the first two texts, and the second would run with playMode 0 while its tail says 1. The
    // third has a raw NUL inside a string, which JSON does not allow.
    for (const std::string& text : {"{}\0"s, "{\"boot\":{\"playMode\":0}}\0{\"boot\":{\"playMode\":1}}"s,
                                    "{\"appInfo\":\"a\0b\"}"s}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_ANY_THROW(VornStage::StageConfig::Parse(text, ""));
    }
    EXPECT_EQ(VornStage::StageConfig::Parse("{} \n\t"s, "").packageName, "DefaultPackage");
}

TEST(StageConfigFile, RefusesNumbersOutOfRangeAndWrongTypesNamingTheField) {
    // Several numbers look valid once cut to 32 bits: 4294967297 and -4294967295 become 1,
    // 4294967296 and -4294967296 become 0, and 4294967298 becomes 2. The range therefore has to be
    // checked on the full value, before it is narrowed.
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {R"({"boot":{"playMode":4294967297}})", "\"boot.playMode\""},
        {R"({"boot":{"playMode":-4294967295}})", "\"boot.playMode\""},
        {R"({"boot":{"playMode":18446744073709551615}})", "\"boot.playMode\""},
        {R"({"reachability":4294967296})", "\"reachability\""},
        {R"({"reachability":4294967298})", "\"reachability\""},
        {R"({"reachability":-4294967296})", "\"reachability\""},
        {R"({"paths":3})", "\"paths\""},
        {R"({"paths":"p"})", "\"paths\""},
        {R"({"paths":["p"]})", "\"paths\""},
        {R"({"paths":true})", "\"paths\""},
        {R"({"boot":2})", "\"boot\""},
        {R"({"boot":"DefaultPackage"})", "\"boot\""},
        {R"({"boot":[]})", "\"boot\""},
        {R"({"keys":1})", "\"keys\""},
        {R"({"keys":"EQPzNwnDhJYY_098"})", "\"keys\""},
        {R"({"keys":[{}]})", "\"keys\""},
    };
    for (const Case& c : cases) {
        try {
            VornStage::StageConfig::Parse(c.text, "");
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << c.text << ": " << e.what();
        }
    }
    // Absent and null stay the defaults.
    auto c = VornStage::StageConfig::Parse(R"({"paths":null,"boot":null,"keys":null,"reachability":null})", "");
    EXPECT_EQ(c.packageName, "DefaultPackage");
    EXPECT_FALSE(c.reachability);
    EXPECT_EQ(VornStage::StageConfig::Parse(R"({"reachability":2,"boot":{"playMode":0}})", "").reachability, 2);
}

TEST(StageConfigFile, LoadReadsABoundedSizeAndNamesTheProblem) {
    VornTest::TempDir dir;
    struct Case {
        std::string path;
        std::string problem;
    } cases[] = {
        {"/dev/zero", "/dev/zero: larger than 4194304 bytes"},
        {dir.Path().string(), dir.Path().string() + ": is a folder"},
        {dir / "missing.json", "cannot read configuration " + (dir / "missing.json")},
    };
    for (const Case& c : cases) {
        try {
            VornStage::StageConfig::Load(c.path);
            ADD_FAILURE() << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    // Up to the bound is read as a configuration.
    std::string text = "{}" + std::string(4194304 - 2, ' ');
    // The object takes two bytes and spaces fill the file to exactly 4194304. One space more is
    // still valid JSON, so the refusal below can come from the size alone.
    std::ofstream(dir / "big.json", std::ios::binary) << text;
    EXPECT_EQ(VornStage::StageConfig::Load(dir / "big.json").packageName, "DefaultPackage");
    std::ofstream(dir / "big.json", std::ios::binary) << text << ' ';
    EXPECT_THROW(VornStage::StageConfig::Load(dir / "big.json"), std::runtime_error);
}

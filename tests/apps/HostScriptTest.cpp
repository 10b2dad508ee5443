#include <gtest/gtest.h>

#include "apps/vornstage/HostScript.h"
#include "apps/vornstage/StageConfig.h"

using VornStage::ParseHostScript;
using VornStage::ScriptError;
using VornStage::ScriptStep;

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
    EXPECT_EQ(steps[0].count, VornStage::kDefaultWaitFrames);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].count, 50);
    EXPECT_EQ(steps[2].kind, ScriptStep::Kind::Call);
    EXPECT_EQ(steps[2].name, "changeModel");
    EXPECT_EQ(steps[2].text, "{\"Params\":[\"a\", true]}");
    EXPECT_EQ(steps[3].name, "getQualitySettings");
    EXPECT_FALSE(steps[3].text);
    EXPECT_EQ(steps[4].kind, ScriptStep::Kind::Focus);
    EXPECT_FALSE(steps[4].focus);
    EXPECT_TRUE(steps[5].focus);
    EXPECT_EQ(steps[6].count, 0);
    EXPECT_EQ(steps[7].kind, ScriptStep::Kind::Frames);
    EXPECT_EQ(steps[7].count, 12);
    EXPECT_TRUE(ParseHostScript("").empty());
    EXPECT_TRUE(ParseHostScript("# only\n\n").empty());
}

TEST(HostScript, RefusesWhatItCannotRead) {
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

TEST(StageConfigFile, ReadsAndResolves) {
    auto c = VornStage::StageConfig::Parse(
        R"({"appInfo":["d","v","c","1.2.0","http://x/"],"characterConfigPath":"a.json","paths":{"streaming":"s"},
            "reachability":0,"boot":{"playMode":1,"isLocalServer":true,"localManifest":"m_P_1"}})",
        "/base");
    EXPECT_EQ(c.appInfoReply, R"({"Params":["d","v","c","1.2.0","http://x/"]})");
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

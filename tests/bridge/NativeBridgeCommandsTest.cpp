#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeFixture.h"

namespace {

using VornBridgeTest::BridgeTest;
using VornBridgeTest::EventRecorder;
using Strings = std::vector<std::string>;

constexpr const char* kShort = "{\"Params\":[]}";

struct CommandCase {
    const char* name;
    bool hasArg;
    const char* arg;         // a valid argument
    Strings events;          // raised by it, in order
    const char* logName;     // "" for a command without guard
    const char* emptyError;  // line prefix for an empty text, or null (silent)
    const char* shortError;  // line prefix for too few items, or null (silent)
    bool gated;              // nothing happens while paused
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

const CommandCase kCases[] = {
    {"zoomModel", true, R"({"Params":[3,true]})", {"ZoomModel(3,true)"}, "zoomModel", "zoomModel data error: ",
     "zoomModel data error: ", false},
    {"lockModel", true, R"({"Params":["m1",true]})", {"LockModel(\"m1\",true)"}, "lockModel", "lockModel data error: ",
     "lockModel data error: ", true},
    {"selectModel", true, R"({"Params":["m1",2]})", {"SelectModel(\"m1\",2)"}, "selectModel",
     "selectModel data error: ", "selectModel data error: ", true},
    {"changeModel", true, R"({"Params":["c1",true,false,true,5,"x"]})",
     {"ChangeModel(\"c1\",true,false,true,5,\"x\")"}, "changeModel", "changeModel data error: ",
     "changeModel data error: ", true},
    {"startCycleMotion", true, R"({"Params":[3]})", {"StartCycleMotion(3)"}, "startCycleMotion",
     "startCycleMotion data error: ", "startCycleMotion data error: ", true},
    {"startHelloMotion", false, "", {"StartHelloMotion()"}, "startHelloMotion", nullptr, nullptr, true},
    {"stopLipMotion", false, "", {"StopLipMotion(true)"}, "stopLipMotion", nullptr, nullptr, true},
    {"startLipMotionPinyin", true, R"({"Params":[["ni","hao"],1.5]})", {}, "", nullptr, nullptr, false},
    {"setScreenSize", true, R"({"Params":[1080,"1920"]})", {"SetScreenSize(1080,1920)"}, "setScreenSize", nullptr,
     nullptr, false},
    {"refreshBackground", false, "", {"RefreshBackground()"}, "", nullptr, nullptr, false},
    {"changeBackground", true, R"({"Params":[true,"bg.png","false"]})",
     {"ChangeBackground(true,\"bg.png\",false,false)"}, "changeBackground", nullptr, nullptr, true},
    {"changeBackgroundDirect", true, R"({"Params":[1,2,true]})", {"ChangeBackgroundDirect(1,2,true)"},
     "ChangeBackgroundDirect", nullptr, nullptr, true},
    {"setStageInfo", true, R"({"Params":["song.juvo","stage",true,"bg.png"]})",
     {"SetJuvoFile(\"song.juvo\")", "ChangeBackground(false,\"bg.png\",true,false)", "SetStageInfo(\"stage\",true)"},
     "setStageInfo", nullptr, nullptr, false},
    {"setStageInfoV2", true, R"({"Params":["a","b","c",true,"bg.png",false]})",
     {"SetStageInfoV2(\"a\",\"b\",\"c\",true,false)", "ChangeBackground(false,\"bg.png\",true,false)"},
     "setStageInfoV2", nullptr, "setStageInfoV2 TryDeserializeParams Error: ", false},
    {"setModelIconPath", true, R"({"Params":["m1","/icon.png"]})", {"SetModelIconPath(\"m1\",\"/icon.png\")"},
     "setModelIconPath", nullptr, nullptr, false},
    {"setJuvoFile", true, R"({"Params":["f.juvo"]})", {"SetJuvoFile(\"f.juvo\")"}, "setJuvoFile", nullptr, nullptr,
     false},
    {"setStageType", true, R"({"Params":[1]})", {"SetStageType(1)"}, "SetStageType", nullptr, nullptr, false},
    {"setSongName", true, R"({"Params":["Song"]})", {"SetSongName(\"Song\")"}, "setSongName", nullptr, nullptr, false},
    {"changeOrientation", true, R"({"Params":[2]})", {"ChangeOrientation(2)"}, "changeOrientation", nullptr, nullptr,
     false},
    {"setSongTime", true, R"({"Params":[12.5]})", {"SetSongTime(12.5)"}, "setSongTime", nullptr, nullptr, false},
    {"showLyric", true, R"({"Params":[" True"]})", {"ShowLyric(true)"}, "ShowLyric", nullptr, nullptr, false},
    {"changeQualitySettings", true, R"({"Params":[2.5,true,"False"]})", {"ChangeQualitySettings(2,true,false)"},
     "changeQualitySettings", nullptr, nullptr, false},
    {"freezeScreen", true, R"({"Params":[1]})", {"FreezeScreen(true)"}, "freezeScreen", nullptr, nullptr, false},
    {"getQualitySettings", false, "", {"GetQualitySettings()"}, "", nullptr, nullptr, false},
    {"optimalQualitySettings", true, R"({"Params":["TRUE"]})", {"OptimalQualitySettings(true)"},
     "optimalQualitySettings", nullptr, nullptr, false},
    {"nativeOnTouchesBegan", true, R"({"Params":[1.5,"2.5"]})", {"NativeOnTouchesBegan(1.5,2.5)"},
     "nativeOnTouchesBegan", nullptr, "data error: ", true},
    {"nativeOnTouchesEnded", true, R"({"Params":[1.5,"2.5"]})", {"NativeOnTouchesEnded(1.5,2.5)"},
     "nativeOnTouchesEnded", nullptr, "data error: ", true},
    {"nativeOnTouchesMoved", true, R"({"Params":[1.5,"2.5"]})", {"NativeOnTouchesMoved(1.5,2.5)"},
     "nativeOnTouchesMoved", nullptr, "data error: ", true},
    {"startCharacterCustomization", true, R"({"Params":["",1]})", {"StartCharacterCustomization(\"\",1)"},
     "startCharacterCustomization", "startCharacterCustomization data error: ",
     "startCharacterCustomization data error: ", true},
    {"completeCharacterCustomization", false, "", {"CompleteCharacterCustomization()"}, "", nullptr, nullptr, true},
    {"getCurrentSceneType", false, "", {"GetCurrentSceneType()"}, "", nullptr, nullptr, true},
    {"startMainScene", false, "", {"StartMainScene()"}, "", nullptr, nullptr, true},
};

class BridgeCommand : public BridgeTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(BridgeCommand, ValidArgumentRaisesItsEvents) {
    const CommandCase& c = GetParam();
    EventRecorder rec;
    ASSERT_EQ(rec.Watched(), 35u);
    VornTest::LogCapture log;
    Call(c.name, c.arg);
    EXPECT_EQ(rec.events, c.events);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

TEST_P(BridgeCommand, ThrowingHandlerIsLoggedOrEscapes) {
    const CommandCase& c = GetParam();
    if (c.events.empty()) GTEST_SKIP() << "raises nothing";
    EventRecorder rec;
    const std::string first = c.events.front().substr(0, c.events.front().find('('));
    rec.throwOn = first;
    VornTest::LogCapture log;
    if (std::string(c.logName).empty()) {
        EXPECT_THROW(Call(c.name, c.arg), std::runtime_error);
        EXPECT_TRUE(log.Errors().empty());
    } else {
        Call(c.name, c.arg);
        const std::string line = c.hasArg
                                     ? std::string(c.logName) + " UnityError: " + c.arg + "  std::runtime_error: boom"
                                     : std::string(c.logName) + " UnityError: std::runtime_error: boom";
        EXPECT_EQ(log.Errors(), Strings{line});
    }
    // Later events of the command are not raised.
    EXPECT_EQ(rec.events, Strings{c.events.front()});
}

TEST_P(BridgeCommand, EmptyAndShortArguments) {
    const CommandCase& c = GetParam();
    if (!c.hasArg) GTEST_SKIP() << "takes no argument";
    EventRecorder rec;
    VornTest::LogCapture log;
    Call(c.name, "");
    EXPECT_EQ(log.Errors(), c.emptyError ? Strings{c.emptyError} : Strings{});
    log.Clear();
    Call(c.name, kShort);
    EXPECT_EQ(log.Errors(), c.shortError ? Strings{std::string(c.shortError) + kShort} : Strings{});
    EXPECT_TRUE(rec.events.empty());
}

TEST_P(BridgeCommand, PauseGate) {
    const CommandCase& c = GetParam();
    Focus(false);
    EventRecorder rec;
    VornTest::LogCapture log;
    Call(c.name, c.arg);
    EXPECT_EQ(rec.events, c.gated ? Strings{} : c.events);
    EXPECT_TRUE(log.Errors().empty());
    rec.events.clear();
    Focus(true);
    // Only a remembered model change comes back with the focus.
    EXPECT_EQ(rec.events, std::string(c.name) == "changeModel" ? c.events : Strings{});
}

INSTANTIATE_TEST_SUITE_P(AllCommands, BridgeCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, TableNamesEveryCommandOnce) {
    ASSERT_EQ(Corvalo::NativeBridge::CommandNames().size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(Corvalo::NativeBridge::CommandNames()[i], kCases[i].name);
}

}  // namespace

/*
 * Checks what the bridge does with a command's JSON argument: which events it raises, in what
 * order and with what values, and which errors it logs. Most tests call a command directly, then
 * compare the recorder's lines and the captured log with exact text. The focus tests rely on state
 * the bridge keeps between calls: a model change that arrives without focus is held and raised
 * when focus returns. The last group posts messages by object name and runs a frame, so delivery
 * and its order are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "bridge/MessageCenter.h"
#include "engine/core/GameObject.h"
#include "engine/core/HostMessages.h"

namespace {

using VornBridgeTest::BridgeTest;
using VornBridgeTest::EventRecorder;
using Strings = std::vector<std::string>;
using Corvalo::MessageCenter;

// With position 0, rfind tries the start of the text and nowhere else, so a long text is not
// searched through.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// ---- decoding ----

TEST_F(BridgeTest, DecodingFailuresTakeTheDataErrorPath) {
    EventRecorder rec;
    VornTest::LogCapture log;
    // The log shows how far decoding got. An object without Params is decoded and gives just the
    // data error, null adds "methodParams is Null" in front, and an array adds a deserialization
    // error before both.
    bridge->zoomModel("{}");
    EXPECT_EQ(log.Errors(), Strings{"zoomModel data error: {}"});
    log.Clear();
    bridge->zoomModel("null");
    EXPECT_EQ(log.Errors(), (Strings{"methodParams is Null", "zoomModel data error: null"}));
    log.Clear();
    bridge->zoomModel("[1,2]");
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(StartsWith(errors[0], "DeserializeObject Error! [1,2], ")) << errors[0];
    EXPECT_EQ(errors[1], "methodParams is Null");
    EXPECT_EQ(errors[2], "zoomModel data error: [1,2]");
    log.Clear();
    // An absent argument gives the data error alone, with nothing after the colon, and none of the
    // decoding messages.
    bridge->zoomModel(std::nullopt);
    EXPECT_EQ(log.Errors(), Strings{"zoomModel data error: "});
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(BridgeTest, AnArgumentWithANulByteAfterItsObjectIsRefused) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes from the NUL on. The first text hides a second object behind
    // it; the second ends in the NUL itself, which is refused just the same.
    for (const std::string& text : {"{\"Params\":[\"x\"]}\0{\"Params\":[\"y\"]}"s, "{\"Params\":[\"x\"]}\0"s}) {
        EventRecorder rec;
        VornTest::LogCapture log;
        bridge->setSongName(text);
        EXPECT_TRUE(rec.events.empty()) << ::testing::PrintToString(text);
        auto errors = log.Errors();
        // There are two lines here and not three: setSongName adds no data error of its own,
        // unlike zoomModel above.
        ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(text);
        EXPECT_TRUE(StartsWith(errors[0], "DeserializeObject Error! " + text + ", ")) << errors[0];
        EXPECT_EQ(errors[1], "methodParams is Null");
    }
}

TEST_F(BridgeTest, HostileNestingIsRefusedNotRecursed) {
    VornTest::LogCapture log;
    // The brackets balance, so the text is refused for its depth and not its syntax. A decoder
    // that called itself once per bracket could run out of stack at 200000 levels, whereas this
    // has to come back as an ordinary logged error.
    const std::string deep = "{\"Params\":[" + std::string(200000, '[') + std::string(200000, ']') + "]}";
    bridge->setJuvoFile(deep);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(StartsWith(errors[0], "DeserializeObject Error! "));
    EXPECT_EQ(errors[1], "methodParams is Null");
}

TEST_F(BridgeTest, ExtraItemsAreIgnoredAndNullTextIsEmpty) {
    EventRecorder rec;
    bridge->zoomModel(R"({"Params":[4,false,"extra",[1]]})");
    bridge->setJuvoFile(R"({"Params":[null]})");
    // Text is converted to a number here, and text that is no number still raises the event, with
    // 0.
    bridge->setSongTime(R"({"Params":["12.5"]})");
    bridge->setSongTime(R"({"Params":["abc"]})");
    // The number 1 is read in two ways: freezeScreen takes it as true, showLyric as false. The two
    // commands do not share one conversion, so unifying them would change what a host sees.
    bridge->freezeScreen(R"({"Params":[1]})");
    bridge->showLyric(R"({"Params":[1]})");
    // Capturing starts here, so the check at the end covers the last two calls: whole numbers
    // written as 100000.0 or 2e9 have to pass as integers without an error.
    VornTest::LogCapture log;
    bridge->zoomModel(R"({"Params":[100000.0,true]})");
    bridge->setStageType(R"({"Params":[2e9]})");
    EXPECT_EQ(rec.events, (Strings{"ZoomModel(4,false)", "SetJuvoFile(\"\")", "SetSongTime(12.5)", "SetSongTime(0)",
                                   "FreezeScreen(true)", "ShowLyric(false)", "ZoomModel(100000,true)",
                                   "SetStageType(2000000000)"}));
    // The streamed part is evaluated only when the check fails, so the index is never used on an
    // empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

TEST_F(BridgeTest, ConditionsOfLockSelectAndCycle) {
    EventRecorder rec;
    VornTest::LogCapture log;
    // An empty or null first item makes lockModel and selectModel do nothing, and nothing is
    // logged either.
    bridge->lockModel(R"({"Params":["",true]})");
    bridge->selectModel(R"({"Params":[null,3]})");
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(log.Errors().empty());
    // A failed conversion does not stop this command: "2.5" and "+-5" each log a parse error and
    // raise the event with 0. The plain number 100000.0 is converted without an error.
    bridge->startCycleMotion(R"({"Params":["2.5"]})");
    bridge->startCycleMotion(R"({"Params":["+-5"]})");
    bridge->startCycleMotion(R"({"Params":[100000.0]})");
    EXPECT_EQ(rec.events, (Strings{"StartCycleMotion(0)", "StartCycleMotion(0)", "StartCycleMotion(100000)"}));
    EXPECT_EQ(log.Errors(), (Strings{R"(Parse error: {"Params":["2.5"]})", R"(Parse error: {"Params":["+-5"]})"}));
}

// These commands convert strictly: one bad item throws, the command logs its name, the argument
// and the exception, and no event is raised. Text is still accepted when it reads as the right
// type, so "2" gives 2 and "False" gives false. "+-5" raises nothing here, while startCycleMotion
// raises 0 for it.
TEST_F(BridgeTest, StrictConversionFailuresRaiseNothing) {
    EventRecorder rec;
    VornTest::LogCapture log;
    bridge->changeQualitySettings(R"({"Params":["2",true,"False"]})");
    EXPECT_EQ(rec.events, Strings{"ChangeQualitySettings(2,true,false)"});
    rec.events.clear();
    const std::string high = R"({"Params":["high",true,false]})";
    bridge->changeQualitySettings(high);
    const std::string abc = R"({"Params":["abc"]})";
    bridge->freezeScreen(abc);
    bridge->optimalQualitySettings(R"({"Params":[0]})");
    // 1e12 is a number but does not fit a 32-bit integer, which is why its error is out_of_range
    // and not invalid_argument.
    bridge->changeQualitySettings(R"({"Params":[1e12,true,true]})");
    const std::string twoSigns = R"({"Params":["+-5",true,true]})";
    bridge->changeQualitySettings(twoSigns);
    EXPECT_EQ(rec.events, Strings{"OptimalQualitySettings(false)"});
    auto errors = log.Errors();
    // The four errors follow the order of the failing calls: "high", "abc", 1e12 and "+-5". The
    // accepted optimalQualitySettings call adds none.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[3],
              "changeQualitySettings UnityError: " + twoSigns + "  std::invalid_argument: text is not an integer: +-5");
    EXPECT_EQ(errors[0], "changeQualitySettings UnityError: " + high + "  std::invalid_argument: text is not an integer: high");
    EXPECT_TRUE(StartsWith(errors[1], "freezeScreen UnityError: " + abc + "  std::invalid_argument: "));
    EXPECT_TRUE(StartsWith(errors[2], "changeQualitySettings UnityError: {\"Params\":[1e12,true,true]}  std::out_of_range: "));
}

// ---- changeModel forms ----

TEST_F(BridgeTest, ChangeModelForms) {
    EventRecorder rec;
    VornTest::LogCapture log;
    // The second item should be a bool. "x" becomes false with a parse error, and the change is
    // still raised; the short form fills in 0 and empty text for the last two values.
    const std::string four = R"({"Params":["c","x",true,true]})";
    bridge->changeModel(four);
    EXPECT_EQ(rec.events, Strings{R"(ChangeModel("c",false,true,true,0,""))"});
    EXPECT_EQ(log.Errors(), Strings{"Parse error: " + four});
    rec.events.clear();
    log.Clear();
    // Of seven items the last is ignored, "7" becomes 7 and null becomes empty text.
    bridge->changeModel(R"({"Params":["c",true,true,true,"7",null,"seventh"]})");
    // Five items are treated like four: "fifth" is neither used nor reported. The empty first item
    // does not suppress the event, as it does for lockModel.
    bridge->changeModel(R"({"Params":["",false,false,false,"fifth"]})");
    // Two items fail here, "no" as a bool and "z" as an integer, so the same parse error is logged
    // twice. The number 1 in the text position becomes "1".
    bridge->changeModel(R"({"Params":["c",true,true,"no","z",1]})");
    bridge->changeModel(R"({"Params":["c",true,true,true,"+-5",""]})");
    bridge->changeModel(R"({"Params":["c",true,true,true,100000.0,""]})");
    EXPECT_EQ(rec.events, (Strings{R"(ChangeModel("c",true,true,true,7,""))", R"(ChangeModel("",false,false,false,0,""))",
                                   R"(ChangeModel("c",true,true,false,0,"1"))", R"(ChangeModel("c",true,true,true,0,""))",
                                   R"(ChangeModel("c",true,true,true,100000,""))"}));
    const std::string six = R"({"Params":["c",true,true,"no","z",1]})";
    EXPECT_EQ(log.Errors(), (Strings{"Parse error: " + six, "Parse error: " + six,
                                     R"(Parse error: {"Params":["c",true,true,true,"+-5",""]})"}));
    rec.events.clear();
    log.Clear();
    // Three items are too few for either form, so this one is refused without an event.
    bridge->changeModel(R"({"Params":["c",true,true]})");
    EXPECT_EQ(log.Errors(), Strings{R"(changeModel data error: {"Params":["c",true,true]})"});
    log.Clear();
    bridge->changeModel("not json");
    auto errors = log.Errors();
    // The text is decoded twice before the command gives up, so the pair of decoding errors
    // appears twice, followed by one data error.
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_TRUE(StartsWith(errors[0], "DeserializeObject Error! not json, "));
    EXPECT_EQ(errors[1], "methodParams is Null");
    EXPECT_TRUE(StartsWith(errors[2], "DeserializeObject Error! not json, "));
    EXPECT_EQ(errors[3], "methodParams is Null");
    EXPECT_EQ(errors[4], "changeModel data error: not json");
    EXPECT_TRUE(rec.events.empty());
}

// ---- stage information branches ----

struct StageCase {
    const char* arg;
    // The complete list of expected raises, in order; an event too many fails the case as well.
    Strings events;
};

// A first item that is not empty raises SetJuvoFile. If the first two are both empty, the
// background is changed with true and empty text, and the given "bg" is ignored; otherwise a
// background that is not empty is passed on, and an empty one raises no ChangeBackground.
// SetStageInfo comes last in each case.
TEST_F(BridgeTest, SetStageInfoBranches) {
    const StageCase cases[] = {
        {R"({"Params":["","",false,"bg"]})", {R"(ChangeBackground(true,"",false,false))", R"(SetStageInfo("",false))"}},
        {R"({"Params":["f","s",true,""]})", {R"(SetJuvoFile("f"))", R"(SetStageInfo("s",true))"}},
        {R"({"Params":["","s",false,"bg"]})", {R"(ChangeBackground(false,"bg",true,false))", R"(SetStageInfo("s",false))"}},
        {R"({"Params":["f","",true,"bg"]})",
         {R"(SetJuvoFile("f"))", R"(ChangeBackground(false,"bg",true,false))", R"(SetStageInfo("",true))"}},
        {R"({"Params":["","s",false,""]})", {R"(SetStageInfo("s",false))"}},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.arg);
        // A new recorder for each case, released at the end of the pass, so no events carry over.
        EventRecorder rec;
        bridge->setStageInfo(c.arg);
        EXPECT_EQ(rec.events, c.events);
    }
}

// The order is the reverse of setStageInfo: the stage event comes first, then the background. The
// background event is raised even when its text is empty. With an empty third item and false as
// the fourth, "bg" is ignored and the third value of ChangeBackground is false; in the other three
// cases that value is true.
TEST_F(BridgeTest, SetStageInfoV2Branches) {
    const StageCase cases[] = {
        {R"({"Params":["a","b","",false,"bg",true]})",
         {R"(SetStageInfoV2("a","b","",false,true))", R"(ChangeBackground(true,"",false,false))"}},
        {R"({"Params":["a","b","",true,"",false]})",
         {R"(SetStageInfoV2("a","b","",true,false))", R"(ChangeBackground(true,"",true,false))"}},
        {R"({"Params":["a","b","c",false,"",false]})",
         {R"(SetStageInfoV2("a","b","c",false,false))", R"(ChangeBackground(true,"",true,false))"}},
        {R"({"Params":["a","b","c",false,"bg",false]})",
         {R"(SetStageInfoV2("a","b","c",false,false))", R"(ChangeBackground(false,"bg",true,false))"}},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.arg);
        EventRecorder rec;
        bridge->setStageInfoV2(c.arg);
        EXPECT_EQ(rec.events, c.events);
    }
    EventRecorder rec;
    VornTest::LogCapture log;
    // Five items are one too few. There is no shorter form to fall back on, as changeModel has, so
    // the command logs one error and raises nothing.
    const std::string five = R"({"Params":["a","b","c",true,"bg"]})";
    bridge->setStageInfoV2(five);
    EXPECT_EQ(log.Errors(), Strings{"setStageInfoV2 TryDeserializeParams Error: " + five});
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(BridgeTest, ThrowingLaterHandlerKeepsEarlierEvents) {
    EventRecorder rec;
    rec.throwOn = "ChangeBackground";
    VornTest::LogCapture log;
    const std::string arg = R"({"Params":["f","s",true,"bg"]})";
    // The command raises its events one after another and takes none back. SetJuvoFile has already
    // gone out when the background handler throws, and SetStageInfo is never reached.
    bridge->setStageInfo(arg);
    EXPECT_EQ(rec.events, (Strings{R"(SetJuvoFile("f"))", R"(ChangeBackground(false,"bg",true,false))"}));
    EXPECT_EQ(log.Errors(), Strings{"setStageInfo UnityError: " + arg + "  std::runtime_error: boom"});
}

TEST_F(BridgeTest, HandlerMayCallTheBridgeAgain) {
    // Handlers run in the order they subscribed, so the recorder has to come first: it notes
    // SetJuvoFile before the second handler starts the inner command.
    EventRecorder rec;
    auto token = MessageCenter::SetJuvoFile.Subscribe(
        [this](const std::string&) { bridge->setStageInfoV2(R"({"Params":["x","y","z",true,"inner",false]})"); });
    // The inner command runs to its end inside the outer one's first event. The outer command then
    // has to go on with its own values, so "outer background" must not have been replaced by
    // "inner".
    bridge->setStageInfo(R"({"Params":["f","s",true,"outer background"]})");
    token->Release();
    EXPECT_EQ(rec.events, (Strings{R"(SetJuvoFile("f"))", R"(SetStageInfoV2("x","y","z",true,false))",
                                   R"(ChangeBackground(false,"inner",true,false))",
                                   R"(ChangeBackground(false,"outer background",true,false))",
                                   R"(SetStageInfo("s",true))"}));
}

// ---- pause and replay ----

TEST_F(BridgeTest, LastModelChangeWhilePausedIsReplayed) {
    struct Form {
        const char* a;
        const char* b;
        const char* replayed;
    };
    // The two entries cover the short and the long form of changeModel, since both have to be held
    // and replayed with all their values.
    const Form forms[] = {
        {R"({"Params":["A",true,true,true]})", R"({"Params":["B",true,true,true]})",
         R"(ChangeModel("B",true,true,true,0,""))"},
        {R"({"Params":["A",true,true,true,1,"a"]})", R"({"Params":["B",true,false,true,2,"b"]})",
         R"(ChangeModel("B",true,false,true,2,"b"))"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.b);
        EventRecorder rec;
        Focus(false);
        // There is room for one held change: B replaces A, and A is never raised.
        bridge->changeModel(form.a);
        bridge->changeModel(form.b);
        EXPECT_TRUE(rec.events.empty());
        Focus(true);
        EXPECT_EQ(rec.events, Strings{form.replayed});
        rec.events.clear();
        // Tries focus gained twice in a row as well as a full loss and return; neither may raise
        // the change again.
        Focus(true);
        Focus(false);
        Focus(true);
        EXPECT_TRUE(rec.events.empty()) << "a replayed change is cleared, not applied again";
    }
}

TEST_F(BridgeTest, EmptyChangeWhilePausedCancelsThePendingOne) {
    EventRecorder rec;
    VornTest::LogCapture log;
    Focus(false);
    bridge->changeModel(R"({"Params":["A",true,true,true]})");
    // An empty text still takes the place of the held change, so there is nothing left to raise
    // when focus returns, and no error about the empty text either.
    bridge->changeModel("");
    Focus(true);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(BridgeTest, FailedReplayStaysPendingUntilAChangeSucceeds) {
    EventRecorder rec;
    VornTest::LogCapture log;
    const std::string a = R"({"Params":["A",true,true,true]})";
    Focus(false);
    bridge->changeModel(a);
    rec.throwOn = "ChangeModel";
    // The replay throws in the handler. The error is logged like that of a direct call, and the
    // change stays held because it is cleared only after its event was raised without an
    // exception.
    Focus(true);
    EXPECT_EQ(log.Errors(), Strings{"changeModel UnityError: " + a + "  std::runtime_error: boom"});
    rec.throwOn.clear();
    rec.events.clear();
    // The next return of focus tries again, and this time it succeeds and clears the change.
    Focus(false);
    Focus(true);
    EXPECT_EQ(rec.events, Strings{R"(ChangeModel("A",true,true,true,0,""))"}) << "replayed again";

    Focus(false);
    bridge->changeModel(a);
    rec.throwOn = "ChangeModel";
    Focus(true);
    rec.throwOn.clear();
    bridge->changeModel(R"({"Params":["C",true,true,true]})");  // the host's own change clears it
    // Drops the line for C, so anything recorded after this could only come from another replay.
    rec.events.clear();
    Focus(false);
    Focus(true);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(BridgeTest, ReplayWithNoSubscriberIsClearedAllTheSame) {
    Focus(false);
    bridge->changeModel(R"({"Params":["A",true,true,true]})");
    // Raising an event that has no subscriber counts as success, so the change is cleared and the
    // recorder made afterwards gets nothing.
    Focus(true);  // nobody listens yet
    EventRecorder rec;
    Focus(false);
    Focus(true);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(BridgeTest, ReleasedSubscriptionMissesTheReplay) {
    std::vector<std::string> got;
    auto token = MessageCenter::ChangeModel.Subscribe(
        [&](const std::string& id, bool, bool, bool, std::int32_t, const std::string&) { got.push_back(id); });
    Focus(false);
    bridge->changeModel(R"({"Params":["A",true,true,true]})");
    // Released between holding and replaying: the replay goes to those subscribed when it happens,
    // not to those who were there when the command came in.
    token->Release();
    Focus(true);
    EXPECT_TRUE(got.empty());
}

TEST_F(BridgeTest, SameHandlerTwiceIsCalledTwice) {
    // The handler captures nothing so that it can be a plain function pointer, which makes the two
    // subscriptions equal. Its counter therefore has to be static, and it is reset for runs that
    // repeat the test in one process.
    static int calls = 0;
    calls = 0;
    void (*handler)(const float&) = [](const float&) { ++calls; };
    auto t1 = MessageCenter::SetSongTime.Subscribe(handler);
    auto t2 = MessageCenter::SetSongTime.Subscribe(handler);
    bridge->setSongTime(R"({"Params":[1]})");
    EXPECT_EQ(calls, 2);
    // Releasing the first token removes the second entry too, so the next call leaves the count at
    // 2.
    t1->Release();
    bridge->setSongTime(R"({"Params":[1]})");
    EXPECT_EQ(calls, 2) << "a token removes every equal entry";
}

TEST_F(BridgeTest, PausedQueriesFollowTheirGate) {
    EventRecorder rec;
    Focus(false);
    // Without focus, getCurrentSceneType and nativeOnTouchesMoved raise nothing, while
    // getQualitySettings still goes through.
    bridge->getCurrentSceneType();
    bridge->getQualitySettings();
    bridge->nativeOnTouchesMoved(R"({"Params":[1]})");
    EXPECT_EQ(rec.events, Strings{"GetQualitySettings()"});
}

// ---- through the host message road ----

TEST_F(BridgeTest, HostMessagesReachTheBridgeInOrder) {
    EventRecorder rec;
    const std::string name = Corvalo::NativeBridge::ObjectName();
    EXPECT_EQ(bridge->gameObject()->name(), name);
    // All six messages wait in one queue until the frame. The touch move falls between losing and
    // regaining focus and is dropped; the model change falls there too but is held, so it is
    // raised when focus returns, ahead of StartMainScene.
    Engine::HostMessages::Post(name, "nativeOnTouchesBegan", R"({"Params":[1,2]})");
    Engine::HostMessages::PostFocus(false);
    Engine::HostMessages::Post(name, "nativeOnTouchesMoved", R"({"Params":[3,4]})");
    Engine::HostMessages::Post(name, "changeModel", R"({"Params":["m",true,false,true]})");
    Engine::HostMessages::PostFocus(true);
    Engine::HostMessages::Post(name, "startMainScene");
    Frame();
    EXPECT_EQ(rec.events, (Strings{"NativeOnTouchesBegan(1,2)", R"(ChangeModel("m",true,false,true,0,""))",
                                   "StartMainScene()"}));
}

TEST_F(BridgeTest, UnguardedHandlerExceptionIsCaughtByDelivery) {
    EventRecorder rec;
    // This command does not log the exception in its own UnityError form; it leaves the command
    // and is caught where messages are delivered. The message behind it still has to arrive.
    rec.throwOn = "RefreshBackground";
    VornTest::LogCapture log;
    const std::string name = Corvalo::NativeBridge::ObjectName();
    Engine::HostMessages::Post(name, "refreshBackground");
    Engine::HostMessages::Post(name, "setSongName", R"({"Params":["next"]})");
    Frame();
    EXPECT_EQ(rec.events, (Strings{"RefreshBackground()", R"(SetSongName("next"))"}));
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // Only the exception's own text is looked for, so the wording around it is free to change.
    EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
}

TEST_F(BridgeTest, NeverRaisedEventsStaySilent) {
    EventRecorder rec;
    VornTest::LogCapture log;
    // Runs the whole command table with six numbers, which gives each command as many items as the
    // longest form used here.
    for (const std::string& command : Corvalo::NativeBridge::CommandNames()) Call(command, R"({"Params":[1,2,3,4,5,6]})");
    for (const std::string& e : rec.events)
        for (const char* never : {"ChangeFocus(", "ChangeToCustomAvatarScene(", "HideAllModel(", "StartLipMotionPinyin("})
            EXPECT_FALSE(StartsWith(e, never)) << e;
    // A change of focus is tried separately, because it comes as a message of its own and not
    // through the command table.
    Focus(false);
    Focus(true);
    for (const std::string& e : rec.events) EXPECT_FALSE(StartsWith(e, "ChangeFocus(")) << e;
}

}  // namespace

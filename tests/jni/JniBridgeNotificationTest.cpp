// The bridge's notifications and queries through JNI into the embedded JVM's stand-in host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../bridge/NotificationCases.h"
#include "bridge/NativeBridge.h"
#include "engine/core/Paths.h"
#include "engine/core/Runtime.h"
#include "engine/java/Interop.h"
#include "engine/java/JavaException.h"

namespace {

namespace J = Engine::Java;
using Corvalo::AppErrorCode;
using Corvalo::NativeBridge;
using Strings = std::vector<std::string>;

class JniBridge : public ::testing::Test {
protected:
    // Reset comes before Instance(), which then sets up a new bridge instead of returning one left
    // by an earlier test.
    void SetUp() override {
        Engine::Runtime::Reset();
        cls = J::FindClass(NativeBridge::kHostClass);
        J::CallStatic(cls, "clearCalls", J::Returns::Void());
        bridge = NativeBridge::Instance();
    }
    // Puts back the path and app info that tests change: the host lives in the JVM for the whole
    // run, out of reach of Runtime::Reset, and the query test expects these values.
    void TearDown() override {
        J::CallStatic(cls, "setCharacterConfigPath", J::Returns::Void(), "/data/CustomAvatarData.json");
        J::CallStatic(cls, "setAppInfo", J::Returns::Void(),
                      R"({"Params":["dev","1.0","ch","2.3.4","http://127.0.0.1"]})");
        J::CallStatic(cls, "clearCalls", J::Returns::Void());
        Engine::Runtime::Reset();
    }
    Strings Recorded() {
        Strings out;
        const int n = J::CallStatic(cls, "callCount", J::Returns::Int()).AsInt();
        for (int i = 0; i < n; ++i) out.push_back(J::CallStatic(cls, "callAt", J::Returns::Text(), i).AsText().value());
        return out;
    }

    J::Class cls;
    NativeBridge* bridge = nullptr;
};

TEST_F(JniBridge, EachNotificationReachesItsJavaMethod) {
    // Each case pairs a call on the bridge with the one log line it must cause, so a notification
    // that was sent twice or reached a second method fails too.
    for (const auto& c : VornBridgeTest::NotificationCases()) {
        SCOPED_TRACE(c.operation);
        Engine::Runtime::Reset();
        NativeBridge* fresh = NativeBridge::Instance();  // resolves class and INSTANCE on this call
        // Cleared once the new bridge exists, so the log holds this case's own call and nothing
        // from the case before.
        J::CallStatic(cls, "clearCalls", J::Returns::Void());
        c.call(*fresh);
        EXPECT_EQ(Recorded(), Strings{c.recorded});
    }
}

TEST_F(JniBridge, QueriesReadTheHostReplies) {
    EXPECT_EQ(bridge->GetAppInfo(), (Strings{"dev", "1.0", "ch", "2.3.4", "http://127.0.0.1"}));
    EXPECT_EQ(bridge->GetCharacterConfigPath(), "/data/CustomAvatarData.json");
    EXPECT_TRUE(bridge->FileExists("StreamingAssets/stage/a.bundle"));
    EXPECT_FALSE(bridge->FileExists("StreamingAssets/stage/a.txt"));
}

TEST_F(JniBridge, TextRoundTripsAndNullReplies) {
    const std::string sample = "\u8def\u5f84/\U0001F3A4";
    bridge->GetCharacterIcon(sample);
    bridge->OnUnitySetStageInfo("", sample);
    EXPECT_EQ(Recorded(), (Strings{"unityGetModelIcon(\"" + sample + "\")", "unitySetStageInfo(\"\", \"" + sample + "\")"}));
    J::CallStatic(cls, "setCharacterConfigPath", J::Returns::Void(), sample);
    EXPECT_EQ(bridge->GetCharacterConfigPath(), sample);
    J::CallStatic(cls, "setCharacterConfigPath", J::Returns::Void(), J::Value::NullText());
    // With a null path the bridge falls back to the persistent data folder, and null app info
    // gives an empty list rather than an exception.
    EXPECT_EQ(bridge->GetCharacterConfigPath(), Engine::Paths::PersistentDataPath() + "/CustomAvatarData.json");
    J::CallStatic(cls, "setAppInfo", J::Returns::Void(), J::Value::NullText());
    EXPECT_TRUE(bridge->GetAppInfo().empty());
}

TEST_F(JniBridge, JavaExceptionBecomesCppExceptionAndCallsCarryOn) {
    // Makes the next host call throw. The refused call leaves no log entry, so the single line
    // checked at the end comes from the second call, where UnknowError travels as 0.
    J::CallStatic(cls, "failNext", J::Returns::Void(), "host refused");
    try {
        bridge->OnUnityLoadComplete(AppErrorCode::Success);
        FAIL() << "no exception";
    } catch (const J::JavaException& e) {
        EXPECT_NE(std::string(e.what()).find("host refused"), std::string::npos) << e.what();
    }
    bridge->OnUnityLoadComplete(AppErrorCode::UnknowError);
    EXPECT_EQ(Recorded(), Strings{"unityLoadComplete(0)"});
}

TEST_F(JniBridge, HundredThousandNotificationsHoldNoLocalReferences) {
    // Local references are freed when native code returns to Java. This loop never does, so a
    // reference left behind by each call would pile up until -Xcheck:jni reports the growth.
    for (int i = 0; i < 100000; ++i) {
        bridge->UpdateProgress(0.5f, "progress");
        // Clears at i = 9999, 19999 and so on; the tenth clear falls on the final pass, 99999, so
        // the log is empty before the closing call.
        if (i % 10000 == 9999) J::CallStatic(cls, "clearCalls", J::Returns::Void());
    }
    bridge->UnitySetCustomCharacterBtnActive(false);
    EXPECT_EQ(Recorded(), Strings{"unitySetCustomCharacterBtnActive(false)"});
}

}  // namespace

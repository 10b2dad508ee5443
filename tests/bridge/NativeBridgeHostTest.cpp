#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "NotificationCases.h"
#include "bridge/ErrorReporter.h"
#include "engine/core/Paths.h"
#include "engine/java/JavaException.h"
#include "support/FakeJava.h"

namespace {

using Corvalo::AppErrorCode;
using Corvalo::NativeBridge;
using VornBridgeTest::BridgeTest;
using Strings = std::vector<std::string>;
namespace J = Engine::Java;

constexpr const char* kHost = VornTest::FakeJava::kHostClass;

class BridgeHost : public BridgeTest {
protected:
    VornTest::FakeJava java;
};

TEST_F(BridgeHost, EachNotificationIsOneCallWithItsDescriptor) {
    for (const auto& c : VornBridgeTest::NotificationCases()) {
        SCOPED_TRACE(c.operation);
        Engine::Runtime::Reset();
        NativeBridge* fresh = NativeBridge::Instance();  // the first operation resolves the host
        java->ClearCalls();
        VornTest::LogCapture log;
        c.call(*fresh);
        const auto calls = java->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].className, kHost);
        EXPECT_EQ(calls[0].objectId, java->IdOf(java.Host()));
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].descriptor, c.descriptor);
        EXPECT_EQ(calls[0].ToString(), c.recorded);
    }
}

TEST_F(BridgeHost, UpdateErrorIsAlsoLogged) {
    VornTest::LogCapture log;
    bridge->OnUnityUpdateError(AppErrorCode::ServerError, "x", "InitPackage Failed!");
    bridge->OnUnityUpdateError(static_cast<AppErrorCode>(7), "u", "");
    EXPECT_EQ(log.Errors(), (Strings{"OnUnityUpdateError: ServerError  x  InitPackage Failed!",
                                     "OnUnityUpdateError: 7  u  "}));
}

TEST_F(BridgeHost, AppInfoReplies) {
    struct Case {
        J::Value reply;
        Strings expected;
        std::size_t errorLines;
    };
    const Case cases[] = {
        {J::Value(R"({"Params":["a","b","c","d"]})"), {}, 0},
        {J::Value(R"({"Params":["a","b","c","d","e","f"]})"), {"a", "b", "c", "d", "e"}, 0},
        {J::Value(R"({"Params":["dev",2,null,true,1.5]})"), {"dev", "2", "", "True", "1.5"}, 0},
        {J::Value(R"({"Params":[100000.0,1e15,1e-5,0.0001,123456789012345.0]})"),
         {"100000", "1E+15", "1E-05", "0.0001", "123456789012345"}, 0},
        {J::Value("not json"), {}, 2},
        {J::Value::NullText(), {}, 1},
        {J::Value(R"({"params":["a","b","c","d","e"]})"), {"a", "b", "c", "d", "e"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.ToString());
        java->Reply(kHost, "unityGetAppInfo", c.reply);
        VornTest::LogCapture log;
        EXPECT_EQ(bridge->GetAppInfo(), c.expected);
        EXPECT_EQ(log.Errors().size(), c.errorLines);
    }
}

TEST_F(BridgeHost, CharacterConfigPathFallsBackToPersistentData) {
    VornTest::LogCapture log;
    java->Reply(kHost, "unityGetCharacterConfigPath", J::Value("/host/avatar.json"));
    EXPECT_EQ(bridge->GetCharacterConfigPath(), "/host/avatar.json");
    java->Reply(kHost, "unityGetCharacterConfigPath", J::Value(""));
    EXPECT_EQ(bridge->GetCharacterConfigPath(), Engine::Paths::PersistentDataPath() + "/CustomAvatarData.json");
    java->Reply(kHost, "unityGetCharacterConfigPath", J::Value::NullText());
    EXPECT_EQ(bridge->GetCharacterConfigPath(), Engine::Paths::PersistentDataPath() + "/CustomAvatarData.json");
    EXPECT_EQ(log.Errors(), (Strings{"GetCharacterConfigPath Error: ", "GetCharacterConfigPath Error: "}));
}

TEST_F(BridgeHost, FileExistsReturnsTheHostAnswer) {
    java->Reply(kHost, "CheckAssetExist", J::Value(true));
    EXPECT_TRUE(bridge->FileExists("a"));
    java->Reply(kHost, "CheckAssetExist", J::Value(false));
    EXPECT_FALSE(bridge->FileExists("a"));
}

TEST_F(BridgeHost, HostErrorsReachTheCaller) {
    java->Throw(kHost, "unityLoadComplete", "java.lang.IllegalStateException", "host says no");
    EXPECT_THROW(bridge->OnUnityLoadComplete(AppErrorCode::Success), J::JavaException);
    java->ClearScript(kHost, "unityLoadComplete");
    EXPECT_NO_THROW(bridge->OnUnityLoadComplete(AppErrorCode::Success));
}

TEST_F(BridgeHost, MissingInstanceFailsAndIsLookedUpAgain) {
    java->SetStaticField(kHost, "INSTANCE", J::Object());
    EXPECT_THROW(bridge->SetCurrentSceneType(0), J::JavaException);
    java->SetStaticField(kHost, "INSTANCE", java.Host());
    bridge->SetCurrentSceneType(0);
    EXPECT_EQ(java->Calls("unitySetCurrentSceneType").size(), 1u);
}

TEST_F(BridgeHost, ErrorReporterFindsOrCreatesTheBridge) {
    Engine::Runtime::Reset();  // no bridge at all
    VornTest::LogCapture log;
    Corvalo::ErrorReporter::Instance()->OnUnityUpdateError(AppErrorCode::ServerError, "x", "InitPackage Failed!");
    ASSERT_NE(Engine::FindObjectOfType<NativeBridge>(), nullptr);
    const auto calls = java->Calls("unityUpdateError");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ToString(), R"(unityUpdateError(404, "x", "InitPackage Failed!"))");
    EXPECT_EQ(log.Errors(), Strings{"OnUnityUpdateError: ServerError  x  InitPackage Failed!"});
}

}  // namespace

/*
 * Scripts a fake Android battery behind the Java bridge and checks the figures Power derives from
 * it and the two lines PowerChecker draws. Capacity and voltage are read once and kept in static
 * state, while the current is read anew on each call, so the tests reset Power whenever the
 * readings change. The overlay tests step game time in quarter seconds to catch the refresh on
 * either side of its one-second limit. A last test runs the overlay with no Java backend.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "engine/java/Java.h"
#include "engine/ui/GUI.h"
#include "stage/Power.h"
#include "stage/PowerChecker.h"
#include "support/FakeJava.h"
#include "support/LogCapture.h"

namespace J = Engine::Java;

namespace {

constexpr const char* kPlayer = "host.Player";
constexpr const char* kActivity = "android.app.Activity";
constexpr const char* kManager = "android.os.BatteryManager";
constexpr const char* kIntent = "android.content.Intent";

// A fake Android battery: the manager's integer properties and the sticky intent's voltage extra.
class Battery : public VornTest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The player class name is global to the bridge, so it is saved here and put back in
        // TearDown for the tests that follow.
        previousPlayer = J::PlayerClassName();
        J::SetPlayerClassName(kPlayer);
        Power::Reset();
        activity = java->NewInstance(kActivity);
        java->SetStaticField(kPlayer, "currentActivity", activity);
        java->DefineClass("android.content.IntentFilter");
        java->DefineClass("android.content.BroadcastReceiver");
        manager = java->NewInstance(kManager);
        intent = java->NewInstance(kIntent);
        // The replies capture the fixture and look at its members when called, so a test can
        // change properties, voltageExtra or sticky after SetUp.
        java->Reply(kActivity, "getSystemService", [this](const J::FakeCall& call) {
            return call.args.at(0).AsText() == "batterymanager" ? J::Value(manager) : J::Value::Null();
        });
        java->Reply(kManager, "getIntProperty",
                    [this](const J::FakeCall& call) { return J::Value(properties.at(call.args.at(0).AsInt())); });
        // Without a sticky broadcast the reply is a null that still carries the Intent type.
        java->Reply(kActivity, "registerReceiver", [this](const J::FakeCall&) {
            return sticky ? J::Value(intent) : J::Value::Null(kIntent);
        });
        // Any extra other than the voltage returns the caller's own default, the second argument,
        // as Android does for a missing extra.
        java->Reply(kIntent, "getIntExtra", [this](const J::FakeCall& call) {
            return call.args.at(0).AsText() == "voltage" ? J::Value(voltageExtra) : call.args.at(1);
        });
    }
    void TearDown() override {
        // Power's cached figures outlive a test, so they are dropped before the fake they came
        // from goes away.
        Power::Reset();
        J::SetPlayerClassName(previousPlayer);
        StageTest::TearDown();
    }
    // The keys are the property numbers Power asks for; a number that is not in the map makes at()
    // throw inside the reply.
    void Set(std::int32_t charge, std::int32_t percent, std::int32_t current) {
        properties = {{1, charge}, {2, current}, {4, percent}};
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (const auto& l : Engine::UI::GUI::Labels()) out.push_back(l.text);
        return out;
    }

    VornTest::FakeJava java;
    std::string previousPlayer;
    J::Object activity, manager, intent;
    std::map<std::int32_t, std::int32_t> properties = {{1, 1500000}, {2, 450000}, {4, 50}};
    std::int32_t voltageExtra = 4200;
    bool sticky = true;
};

TEST_F(Battery, ProbeReadsCapacityAndVoltageOnceAndCurrentEachTime) {
    EXPECT_EQ(Power::capacity(), 3000);
    EXPECT_FLOAT_EQ(Power::voltage(), 4.2f);
    EXPECT_EQ(Power::electricity(), 450.0f);

    std::vector<std::string> calls;
    for (const auto& c : java->Calls()) calls.push_back(c.className + "." + c.ToString());
    // The whole call sequence is fixed, so an added, repeated or reordered bridge call fails here
    // even when the figures stay right.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "android.app.Activity.getSystemService(\"batterymanager\")",
                         "android.os.BatteryManager.getIntProperty(1)",
                         "android.os.BatteryManager.getIntProperty(4)",
                         "android.content.IntentFilter.<init>(\"android.intent.action.BATTERY_CHANGED\")",
                         "android.app.Activity.registerReceiver(null, object:android.content.IntentFilter)",
                         "android.content.Intent.getIntExtra(\"voltage\", 0)",
                         "android.os.BatteryManager.getIntProperty(2)",
                     }));
    const auto receiver = java->Calls("registerReceiver").at(0);
    // The receiver argument is null and has no class of its own, so the descriptor must still name
    // BroadcastReceiver for the right overload to be found.
    EXPECT_EQ(receiver.descriptor, "(Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;)Landroid/content/Intent;");

    // Both readings change, but only the current may follow: capacity is cached from the first
    // read.
    properties[1] = 9;
    properties[2] = 9999;
    EXPECT_EQ(Power::capacity(), 3000);
    EXPECT_EQ(Power::electricity(), 9999.0f);
}

TEST_F(Battery, CapacityCurrentAndVoltageCases) {
    struct Case {
        std::int32_t charge, percent, current, voltage;
        bool sticky;
        std::int32_t capacity;
        float electricity, volts;
    } cases[] = {
        {1500000, 50, 450000, 4200, true, 3000, 450, 4.2f},
        {2800, 100, 9999, 3700, true, 2800, 9999, 3.7f},
        {2800, 100, 10000, 3700, true, 2800, 10, 3.7f},
        {3000000, 100, -450000, 4200, false, 3000, -450000, 0},  // negative readings stay unscaled
        {1500000, 0, 0, 4200, true, std::numeric_limits<std::int32_t>::max(), 0, 4.2f},
        {0, 0, 0, 4200, true, 0, 0, 4.2f},  // 0 / 0
        {-1500000, 0, 0, 4200, true, std::numeric_limits<std::int32_t>::min(), 0, 4.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        // Needed in each round, since the capacity and voltage cached from the previous case would
        // otherwise be returned.
        Power::Reset();
        Set(c.charge, c.percent, c.current);
        voltageExtra = c.voltage;
        sticky = c.sticky;
        EXPECT_EQ(Power::capacity(), c.capacity);
        EXPECT_EQ(Power::electricity(), c.electricity);
        EXPECT_EQ(Power::voltage(), c.volts);
    }
}

TEST_F(Battery, FailedFirstUseIsTriedAgain) {
    // An exception on the first read must not mark the figures as loaded: once the reply works
    // again, the next call has to read them and return 3000.
    java->Throw(kManager, "getIntProperty", "java.lang.SecurityException", "denied");
    EXPECT_THROW(Power::capacity(), J::JavaException);
    java->ClearScript(kManager, "getIntProperty");
    java->Reply(kManager, "getIntProperty",
                [this](const J::FakeCall& call) { return J::Value(properties.at(call.args.at(0).AsInt())); });
    EXPECT_EQ(Power::capacity(), 3000);
}

TEST_F(Battery, OverlayShowsTwoLinesAndRefreshesTheCurrentEachSecond) {
    Engine::GameObject::Create("overlay")->AddComponent<PowerChecker>();
    Frame(0.25);
    // 4.2f * 450 rounds to 1889.9998 in floats, so the power shows as 1889.
    const std::string first = "<size=80>电池总容量3000毫安,电压4.2伏</size>";
    // No current has been read yet, so it shows as 0, and 3000 / 0 in floats prints as Infinity.
    EXPECT_EQ(Labels(), (std::vector<std::string>{first, "<size=80>实时电流0毫安,实时功率0,满电量能玩Infinity小时</size>"}));
    const auto& labels = Engine::UI::GUI::Labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].fontSize, 80);
    EXPECT_LT(labels[0].rect.y, labels[1].rect.y);
    EXPECT_TRUE(java->Calls("getIntProperty").size() == 2u);  // charge and percent only

    Frames(3, 0.25);  // game time 1.0: not past the second yet
    EXPECT_EQ(Labels()[1], "<size=80>实时电流0毫安,实时功率0,满电量能玩Infinity小时</size>");
    // Time 1.25 is the first frame past the second. The hours are 3000 / 450 = 6.67.
    Frame(0.25);
    EXPECT_EQ(Labels(), (std::vector<std::string>{first, "<size=80>实时电流450毫安,实时功率1889,满电量能玩6.67小时</size>"}));

    properties[2] = 8;  // 3000 / 8 = 375
    Frames(3, 0.25);
    EXPECT_EQ(Labels()[1], "<size=80>实时电流450毫安,实时功率1889,满电量能玩6.67小时</size>");
    Frames(2, 0.25);
    // 4.2 * 8 = 33.6, and the power is cut to 33 instead of being rounded.
    EXPECT_EQ(Labels()[1], "<size=80>实时电流8毫安,实时功率33,满电量能玩375.00小时</size>");
    // Charge and percent once each plus two reads of the current: drawing a frame does not query
    // the battery.
    EXPECT_EQ(java->Calls("getIntProperty").size(), 4u);
    Frame(0.25);
    EXPECT_EQ(Labels().size(), 2u);  // labels are per frame
}

TEST_F(Battery, OverlayFiguresWithoutFiniteValues) {
    struct Case {
        std::int32_t charge, percent, current;
        const char* first;
        const char* second;
    } cases[] = {
        {0, 0, 0, "<size=80>电池总容量0毫安,电压4.2伏</size>", "<size=80>实时电流0毫安,实时功率0,满电量能玩NaN小时</size>"},
        {1500000, 0, 450000, "<size=80>电池总容量2147483647毫安,电压4.2伏</size>",
         "<size=80>实时电流450毫安,实时功率1889,满电量能玩4772186.00小时</size>"},
        // 1 / 8 = 0.125 exactly: the half goes away from zero
        {1, 100, 8, "<size=80>电池总容量1毫安,电压4.2伏</size>", "<size=80>实时电流8毫安,实时功率33,满电量能玩0.13小时</size>"},
        {3000, 100, -450000, "<size=80>电池总容量3000毫安,电压4.2伏</size>",
         "<size=80>实时电流-450000毫安,实时功率-1889999,满电量能玩-0.01小时</size>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Restart();
        Power::Reset();
        Set(c.charge, c.percent, c.current);
        Engine::GameObject::Create("overlay")->AddComponent<PowerChecker>();
        VornTest::LogCapture log;
        // Six frames reach 1.5 seconds, enough for the first refresh of the current.
        Frames(6, 0.25);
        EXPECT_EQ(Labels(), (std::vector<std::string>{c.first, c.second}));
        EXPECT_EQ(log.Count(), 0u);
    }
}

// Without a Java backend (any machine but the host's) the overlay fails each frame the same way.
class PowerWithoutJava : public VornTest::StageTest {};

TEST_F(PowerWithoutJava, OverlayLogsTheMissingBackendOnce) {
    auto previous = J::SetBackend(nullptr);
    // Figures cached by an earlier test would let the overlay draw without touching Java at all.
    Power::Reset();
    Engine::GameObject::Create("overlay")->AddComponent<PowerChecker>();
    VornTest::LogCapture log;
    Frames(12, 0.25);  // twelve GUI passes and two refreshes of the current
    // Restored before the assertions, because a failing ASSERT returns at once and would leave
    // later tests without a backend.
    J::SetBackend(previous);
    // Many frames fail the same way, yet a single error is logged, and none of them leaves a label
    // behind.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("no Java backend is set"), std::string::npos) << log.Errors()[0];
    EXPECT_TRUE(Engine::UI::GUI::Labels().empty());
}

}  // namespace

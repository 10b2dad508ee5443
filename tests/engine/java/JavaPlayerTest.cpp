#include <gtest/gtest.h>

#include "engine/java/Java.h"
#include "support/FakeJava.h"

namespace J = Engine::Java;

namespace {

class JavaPlayer : public ::testing::Test {
protected:
    void TearDown() override { J::SetPlayerClassName(previous); }
    std::string previous = J::PlayerClassName();
    VornTest::FakeJava java;
};

TEST_F(JavaPlayer, CurrentActivityIsThePlayerClassField) {
    EXPECT_EQ(previous, "vorn.engine.Player");
    J::Object activity = java->NewInstance("android.app.Activity");
    java->SetStaticField("host.Player", "currentActivity", activity);
    EXPECT_THROW(J::CurrentActivity(), J::JavaException);  // the default class does not exist here

    J::SetPlayerClassName("host/Player");
    EXPECT_EQ(java->IdOf(J::CurrentActivity()), java->IdOf(activity));
    java->SetStaticField("host.Player", "currentActivity", J::Object());
    EXPECT_TRUE(J::CurrentActivity().IsNull());
}

}  // namespace

// The battery probe through JNI against the Android stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "engine/java/Player.h"
#include "stage/Power.h"

namespace {

namespace J = Engine::Java;

TEST(JniPower, ProbeReadsTheStandInBattery) {
    const std::string previous = J::PlayerClassName();
    J::SetPlayerClassName("vorn.test.Player");
    Power::Reset();
    EXPECT_EQ(Power::capacity(), 3000);  // 1 500 000 uAh at 50 percent
    EXPECT_EQ(Power::voltage(), 4.2f);
    EXPECT_EQ(Power::electricity(), 450.0f);
    EXPECT_EQ(Power::electricity(), 450.0f);
    Power::Reset();  // drops the global references while the VM runs
    J::SetPlayerClassName(previous);
}

}  // namespace

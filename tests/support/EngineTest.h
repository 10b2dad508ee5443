#pragma once
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/TestAccess.h"
#include "engine/core/Time.h"

namespace VornTest {

// A clean engine per test, on a manual clock that a frame advances 1/64 s (exact in binary).
class EngineTest : public ::testing::Test {
protected:
    static constexpr double kFrameTime = 1.0 / 64.0;

    void SetUp() override { ResetEngine(); }
    void TearDown() override { Engine::Runtime::Reset(); }
    // A fresh engine, its clock read from `now` (which keeps its value).
    void ResetEngine() {
        Engine::Runtime::Reset();
        Engine::TestAccess::SetClock([this] { return now; });
    }
    // Runs one frame, `dt` seconds after the last.
    void FrameAfter(double dt) {
        now += dt;
        Engine::Runtime::Tick();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) FrameAfter(kFrameTime);
    }

    double now = 0;
};

}  // namespace VornTest

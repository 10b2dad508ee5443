#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Runtime.h"
#include "engine/core/TestAccess.h"
#include "engine/core/Time.h"

namespace VornTest {

// A clean engine per test, with a manual clock that advances 1/64 s (exact in binary) per frame.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::TestAccess::SetClock([this] { return now; });
    }
    void TearDown() override { Engine::Runtime::Reset(); }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            now += 1.0 / 64.0;
            Engine::Runtime::Tick();
        }
    }
    double now = 0;
};

// Records its callbacks as "<name>.<callback>" into a shared list.
class Recorder : public Engine::Behaviour {
public:
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    std::string label = "r";

protected:
    void Awake() override { Calls().push_back(label + ".Awake"); }
    void OnEnable() override { Calls().push_back(label + ".OnEnable"); }
    void OnDisable() override { Calls().push_back(label + ".OnDisable"); }
    void Start() override { Calls().push_back(label + ".Start"); }
    void Update() override { Calls().push_back(label + ".Update"); }
    void LateUpdate() override { Calls().push_back(label + ".LateUpdate"); }
    void OnGUI() override { Calls().push_back(label + ".OnGUI"); }
    void OnDestroy() override { Calls().push_back(label + ".OnDestroy"); }
    void OnApplicationFocus(bool f) override { Calls().push_back(label + ".Focus" + (f ? "1" : "0")); }
};

}  // namespace VornTest

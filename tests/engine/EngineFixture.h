#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "support/EngineTest.h"

namespace VornTest {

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

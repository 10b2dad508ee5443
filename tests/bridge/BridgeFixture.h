/*
 * Lets tests send commands to the bridge and compare the events raised as plain text. The recorder
 * subscribes when it is built and uses the Show overloads to turn each raise into a line such as
 * ZoomModel(4,false). The fixture sets up the engine before it fetches the bridge, and it posts
 * focus changes as host messages, followed by a frame to deliver them.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/MessageCenter.h"
#include "bridge/NativeBridge.h"
#include "engine/core/HostMessages.h"
#include "framework/IRelease.h"
#include "framework/TextForm.h"
#include "support/EngineTest.h"
#include "support/LogCapture.h"

namespace VornBridgeTest {

// Nothing is escaped. Pass a std::string: a bare literal would pick the bool overload.
inline std::string Show(const std::string& s) {
    std::string out;
    out += '"';
    out += s;
    out += '"';
    return out;
}
inline std::string Show(bool b) { return b ? "true" : "false"; }
inline std::string Show(std::int32_t i) { return std::to_string(i); }
inline std::string Show(float f) { return VornSys::Base::FloatText(f); }
inline std::string Show(const std::vector<std::string>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        out += Show(list[i]);
    }
    out += ']';
    return out;
}

// Subscribed to all 35 MessageCenter events; records each raise as Name(arg,...) and throws
// std::runtime_error("boom") from the event named in throwOn, after recording it.
class EventRecorder {
public:
    EventRecorder() {
        Corvalo::MessageCenter::ForEachEvent([this](const char* name, auto& event) { Watch(name, event); });
    }
    // The handlers hold a pointer to this recorder, so they have to go before it does; copying is
    // deleted for the same reason.
    ~EventRecorder() {
        for (auto& t : tokens_) t->Release();
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    std::size_t Watched() const { return tokens_.size(); }

    std::vector<std::string> events;
    std::string throwOn;

private:
    template <typename... A>
    void Watch(const char* name, VornSys::Base::SimpleEvent<A...>& ev) {
        tokens_.push_back(ev.Subscribe([this, name](const A&... args) {
            std::string line = name;
            line += '(';
            // The fold writes a comma before each argument except the first; an event without
            // arguments gives Name().
            bool first = true;
            (((first ? void() : void(line += ',')), line += Show(args), first = false), ...);
            line += ')';
            events.push_back(line);
            if (throwOn == name) throw std::runtime_error("boom");
        }));
    }
    std::vector<std::shared_ptr<VornSys::Base::IRelease>> tokens_;
};

// A clean engine with a bridge singleton per test; frames step a manual clock.
class BridgeTest : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        bridge = Corvalo::NativeBridge::Instance();
        ASSERT_NE(bridge, nullptr);
    }
    void Focus(bool hasFocus) {
        Engine::HostMessages::PostFocus(hasFocus);
        Frame();
    }
    // The command as the host reaches it: through the method table.
    void Call(const std::string& command, const std::string& text = {}) {
        const auto* method = bridge->FindHostMethod(command);
        // A fatal check leaves just this function, so the calling test carries on after it.
        ASSERT_NE(method, nullptr) << command;
        (*method)(text);
    }

    Corvalo::NativeBridge* bridge = nullptr;
};

}  // namespace VornBridgeTest

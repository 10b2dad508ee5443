/*
 * Posts messages through the C++ class and the C functions and checks what arrives at a component.
 * Posting only queues; Frame() delivers on the test's own thread, so the tests post first, run one
 * frame and then compare the received list. Focus changes travel in the same queue as the
 * messages.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/HostMessages.h"
#include "support/LogCapture.h"

using namespace Engine;

namespace {
class Receiver : public Behaviour {
public:
    std::vector<std::string> got;

protected:
    void Awake() override {
        RegisterHostMethod("say", [this](const std::string& t) { got.push_back(t); });
        // Takes no parameter, so a text sent along with "ping" is dropped.
        RegisterHostMethod("ping", [this] { got.push_back("<ping>"); });
        RegisterHostMethod("fail", [](const std::string&) { throw std::runtime_error("bad input"); });
    }
};
class HostMessagesTest : public VornTest::EngineTest {};
}  // namespace

TEST_F(HostMessagesTest, ManyThreadsKeepEachSendersOrder) {
    auto* r = GameObject::Create("Bridge")->AddComponent<Receiver>();
    constexpr int kThreads = 6, kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                std::string text = std::to_string(t) + ":" + std::to_string(i);
                // Odd threads use the C++ call and even ones the C function, so both ways in
                // compete for the same queue.
                if (t % 2)
                    HostMessages::Post("Bridge", "say", text);
                else
                    vorn_host_post("Bridge", "say", text.c_str());
            }
        });
    for (auto& th : threads) th.join();
    // The threads are joined by now, so every message is queued and one frame has to deliver them
    // all.
    EXPECT_TRUE(r->got.empty());  // nothing before the frame
    Frame();
    ASSERT_EQ(r->got.size(), static_cast<std::size_t>(kThreads * kEach));
    // Holds the number expected next from each sender. Senders may mix freely, as in "0:0", "3:0",
    // "0:1", but the numbers of one sender must rise by one without gaps.
    std::vector<int> next(kThreads, 0);
    for (const auto& s : r->got) {
        int t = std::stoi(s.substr(0, s.find(':')));
        int i = std::stoi(s.substr(s.find(':') + 1));
        EXPECT_EQ(i, next[t]++);
    }
}

TEST_F(HostMessagesTest, DeliversInArrivalOrderToFirstActiveObject) {
    auto* hidden = GameObject::Create("Bridge");
    // Added while the object is still active, so Awake has registered the methods. That it gets
    // nothing is due to the object being inactive, not to missing methods.
    auto* hr = hidden->AddComponent<Receiver>();
    hidden->SetActive(false);
    auto* r = GameObject::Create("Bridge")->AddComponent<Receiver>();
    HostMessages::Post("Bridge", "say", "a");
    vorn_host_post("Bridge", "ping", nullptr);
    HostMessages::Post("Bridge", "ping", "ignored");
    // Without a text the method still runs and gets an empty string, the last entry expected
    // below.
    HostMessages::Post("Bridge", "say");
    Frame();
    EXPECT_TRUE(hr->got.empty());
    EXPECT_EQ(r->got, (std::vector<std::string>{"a", "<ping>", "<ping>", ""}));
}

TEST_F(HostMessagesTest, UnknownTargetsAndThrowingMethodsAreLoggedAndDropped) {
    auto* r = GameObject::Create("Bridge")->AddComponent<Receiver>();
    VornTest::LogCapture log;
    HostMessages::Post("Nobody", "say", "x");
    HostMessages::Post("Bridge", "nosuch", "x");
    HostMessages::Post("Bridge", "fail", "x");
    // Posted fourth but reported first: the call itself logs the null name, while the other errors
    // wait for the frame. That is why the checks below start at errors[1].
    vorn_host_post(nullptr, "say", "x");
    HostMessages::Post("Bridge", "say", "after");
    Frame();
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[1].find("Nobody"), std::string::npos);
    EXPECT_NE(errors[2].find("nosuch"), std::string::npos);
    EXPECT_NE(errors[3].find("bad input"), std::string::npos);
    // A message that fails must not hold up the ones queued behind it.
    EXPECT_EQ(r->got, std::vector<std::string>{"after"});
    EXPECT_EQ(HostMessages::Pending(), 0u);
}

TEST_F(HostMessagesTest, FocusKeepsItsPlaceInTheQueue) {
    struct FocusLog : Behaviour {
        std::vector<std::string>* out = nullptr;
        void Awake() override {
            RegisterHostMethod("say", [this](const std::string& t) { out->push_back(t); });
        }
        void OnApplicationFocus(bool f) override { out->push_back(f ? "focus" : "blur"); }
    };
    std::vector<std::string> out;
    auto* f = GameObject::Create("Bridge")->AddComponent<FocusLog>();
    // Awake has already run inside AddComponent, with out still null. That works because the
    // method reads out through this only when a message is delivered, which is after this line.
    f->out = &out;
    HostMessages::Post("Bridge", "say", "1");
    vorn_host_focus(0);
    HostMessages::Post("Bridge", "say", "2");
    Runtime::SetFocus(true);
    Frame();
    EXPECT_EQ(out, (std::vector<std::string>{"1", "blur", "2", "focus"}));
}

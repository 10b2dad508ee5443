#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/NullReference.h"
#include "engine/core/Runtime.h"
#include "engine/net/WebRequest.h"
#include "startup/WebText.h"
#include "startup/WebTools.h"
#include "support/EngineTest.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/NetTestHelpers.h"
#include "support/TempDir.h"
#include "support/TlsTestCertificates.h"

using Corvalo::Network::RequestHeaderTable;
using Corvalo::Network::WebTools;
using Corvalo::Network::WebToolsTimeouts;
using VornTest::HttpRule;
using VornTest::HttpTestServer;

namespace {

const std::string kPrefix = "Engine::Net::WebException: Error: ";

RequestHeaderTable AppHeaders() {
    RequestHeaderTable table;
    table.emplace_back("platform", "android");
    table.emplace_back("device", "Pixel 9");
    table.emplace_back("version", "1.2.0");
    table.emplace_back("channel", "store");
    table.emplace_back("User-Agent", "android;5.0.1;Pixel 9;1.2.0");
    return table;
}

// A clean engine and the default header table per test; frames are only ever stepped with
// Runtime::Tick, so every request here is driven by the frame loop alone.
class NetWebTools : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        WebTools::RequestHeader = AppHeaders();
    }
    void TearDown() override {
        EngineTest::TearDown();
        WebTools::RequestHeader.reset();
        WebToolsTimeouts::Reset();
    }

    // Ticks frames (with a short real pause for the loopback server) until the task is done;
    // bounded so that a fault cannot hang the suite.
    template <typename T>
    void RunUntilDone(Engine::Task<T>& task) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(task.IsCompleted());
    }

    std::string Get(const std::string& baseUrl, const std::string& methodName) {
        auto task = WebTools::GetRequest(baseUrl, methodName);
        RunUntilDone(task);
        return task.IsCompleted() ? task.Result() : std::string("<not completed>");
    }
};

HttpRule BodyRule(std::string body, int delayMs = 0) {
    HttpRule rule;
    rule.body = std::move(body);
    rule.delayMs = delayMs;
    return rule;
}

HttpRule StatusRule(int status, std::string body) {
    HttpRule rule;
    rule.status = status;
    rule.body = std::move(body);
    return rule;
}

std::string RefusedUrl() {
    HttpTestServer closed;
    std::string url = closed.Url("/");
    closed.Stop();
    return url;
}

}  // namespace

TEST_F(NetWebTools, GetTable) {
    HttpTestServer server;
    server.AddFile("/ok", "{\"code\":0}");
    server.AddFile("/utf16", std::string("\xFF\xFE" "h\0\xE9\0", 6));
    server.SetRule("/missing", StatusRule(404, "<html>error page</html>"));
    server.SetRule("/broken", StatusRule(500, "<html>error page</html>"));
    HttpRule trickle = BodyRule(std::string(120, 't'));
    trickle.trickleBytes = 10;
    trickle.tricklePauseMs = 150;
    server.SetRule("/trickle", trickle);
    HttpRule stall = BodyRule(std::string(64, 's'));
    stall.stallAfterBytes = 4;
    stall.stallMs = 3000;
    server.SetRule("/stall", stall);
    server.SetRule("/slowhead", BodyRule("late", 3000));

    HttpTestServer selfSigned(VornTest::TlsTestCertificates::SelfSigned());
    selfSigned.AddFile("/ok", "secret");

    // Response head within 1 s, no byte moved for 1.5 s: the trickle (12 writes 150 ms apart,
    // 1.8 s in all) keeps moving and passes; the stall and the late head do not. The margins are
    // wide so a loaded machine cannot turn a pass into a time-out.
    WebToolsTimeouts::Set(1000, 1500);

    struct Case {
        const char* name;
        std::string baseUrl;
        std::string methodName;
        std::optional<std::string> body;  // the exact result, or
        std::string errorStart;           // the start of the error text
    };
    const Case cases[] = {
        {"200", server.Url(""), "/ok", "{\"code\":0}", ""},
        {"byte-order mark", server.Url(""), "/utf16", "h\xC3\xA9", ""},
        {"404", server.Url(""), "/missing", std::nullopt, "Engine::Net::WebException: The remote server returned an error: (404) Not Found."},
        {"500", server.Url(""), "/broken", std::nullopt, "Engine::Net::WebException: The remote server returned an error: (500) Internal Server"},
        {"refused", RefusedUrl(), "x", std::nullopt, "ConnectFailure ("},
        {"ftp", "ftp://127.0.0.1/", "x", std::nullopt, "std::invalid_argument: "},
        {"file", "file:///etc/", "hostname", std::nullopt, "std::invalid_argument: "},
        {"self-signed", selfSigned.Url(""), "/ok", std::nullopt, "ConnectFailure ("},
        {"trickle", server.Url(""), "/trickle", std::string(120, 't'), ""},
        {"stall", server.Url(""), "/stall", std::nullopt, "Timeout ("},
        {"late head", server.Url(""), "/slowhead", std::nullopt, "Timeout ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornTest::LogCapture log;
        std::string result = Get(c.baseUrl, c.methodName);
        if (c.body) {
            EXPECT_EQ(result, *c.body);
            EXPECT_TRUE(log.Errors().empty());
            continue;
        }
        EXPECT_EQ(result.rfind(c.errorStart, 0), 0u) << result;
        EXPECT_EQ(result.find("error page"), std::string::npos) << "no error page body: " << result;
        // The log holds the full, unshortened failure, transport prefix included; the result is
        // its short form.
        auto errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(result, Corvalo::Network::Detail::ShortErrorText(errors[0]));
        if (c.errorStart.rfind("Engine::", 0) != 0 && c.errorStart.rfind("std::", 0) != 0) {
            EXPECT_EQ(errors[0].rfind(kPrefix + c.errorStart, 0), 0u) << errors[0];
        }
    }
    EXPECT_TRUE(selfSigned.RequestsFor("/ok").empty());
}

TEST_F(NetWebTools, GetSendsTheTableInOrderAndTheUserAgentOnce) {
    HttpTestServer server;
    server.AddFile("/a//b", "joined");
    auto task = WebTools::GetRequest(server.Url("/a/"), "/b");
    // Set up on the main thread, delivered in a later frame.
    EXPECT_FALSE(task.IsCompleted());
    RunUntilDone(task);
    EXPECT_EQ(task.Result(), "joined");

    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    const auto& request = log[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/a//b");  // joined as given: no slash added, none removed
    EXPECT_EQ(request.HeaderCount("User-Agent"), 1u);
    EXPECT_EQ(request.Header("User-Agent"), "android;5.0.1;Pixel 9;1.2.0");
    std::vector<std::string> order;
    for (const auto& [name, value] : request.headers)
        if (name == "platform" || name == "device" || name == "version" || name == "channel") order.push_back(name + "=" + value);
    EXPECT_EQ(order, (std::vector<std::string>{"platform=android", "device=Pixel 9", "version=1.2.0", "channel=store"}));
}

TEST_F(NetWebTools, GetSetUpFailuresBecomeErrorTexts) {
    HttpTestServer server;
    server.AddFile("/ok", "body");
    struct Case {
        const char* name;
        std::optional<RequestHeaderTable> table;
        std::string errorStart;
    };
    RequestHeaderTable noAgent = AppHeaders();
    noAgent.pop_back();
    RequestHeaderTable crlf = AppHeaders();
    crlf[1].second = "Pixel\r\nX-Injected: 1";
    RequestHeaderTable agentCrlf = AppHeaders();
    agentCrlf[4].second = "android\n";
    const Case cases[] = {
        {"no table", std::nullopt, "Engine::NullReference: "},
        {"no user agent", noAgent, "std::out_of_range: "},
        {"CR/LF value", crlf, "InvalidRequest (Refused request header"},
        {"CR/LF user agent", agentCrlf, "InvalidRequest (Refused request header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebTools::RequestHeader = c.table;
        VornTest::LogCapture log;
        std::string result = Get(server.Url(""), "/ok");
        EXPECT_EQ(result.rfind(c.errorStart, 0), 0u) << result;
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(result, Corvalo::Network::Detail::ShortErrorText(log.Errors()[0]));
    }
    EXPECT_TRUE(server.Requests().empty());
}

namespace {

struct PostOutcome {
    int calls = 0;
    std::optional<std::string> text;
};

}  // namespace

TEST_F(NetWebTools, PostTable) {
    HttpTestServer server;
    server.SetRule("/ok", BodyRule("{\"r\":1}"));
    server.SetRule("/empty", BodyRule(""));
    server.SetRule("/broken", StatusRule(500, "oops"));

    struct Case {
        const char* name;
        std::string url;
        bool withCallback;
        std::optional<std::string> delivered;  // what the callback gets
        std::string errorLine;                 // the end of the one error line, or none
    };
    const Case cases[] = {
        {"200", server.Url("/ok"), true, "{\"r\":1}", ""},
        {"empty 200", server.Url("/empty"), true, "", ""},
        {"500", server.Url("/broken"), true, std::nullopt, "HTTP/1.1 500 Internal Server Error\noops"},
        {"500 without callback", server.Url("/broken"), false, std::nullopt, "HTTP/1.1 500 Internal Server Error\noops"},
        {"refused", RefusedUrl() + "x", true, std::nullopt, "Couldn't connect to server\n"},
        {"not http", "ftp://127.0.0.1/x", true, std::nullopt, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornTest::LogCapture log;
        PostOutcome outcome;
        std::function<void(std::optional<std::string>)> callback;
        if (c.withCallback)
            callback = [&outcome](std::optional<std::string> text) {
                ++outcome.calls;
                outcome.text = std::move(text);
            };
        auto task = WebTools::PostRequest(c.url, "{\"k\":\"v\"}", callback);
        RunUntilDone(task);
        EXPECT_NO_THROW(task.Result());
        EXPECT_EQ(outcome.calls, c.withCallback ? 1 : 0);
        EXPECT_EQ(outcome.text, c.delivered);
        auto errors = log.Errors();
        if (c.errorLine.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            // The error description, a line feed, the body text.
            ASSERT_GE(errors[0].size(), c.errorLine.size());
            EXPECT_EQ(errors[0].substr(errors[0].size() - c.errorLine.size()), c.errorLine);
            EXPECT_EQ(std::count(errors[0].begin(), errors[0].end(), '\n'), 1);
            EXPECT_NE(errors[0].front(), '\n');
        }
        EXPECT_EQ(Engine::Net::ActiveWebRequestCount(), 0u);
    }

    auto log = server.RequestsFor("/ok");
    ASSERT_EQ(log.size(), 1u);
    const auto& request = log[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "{\"k\":\"v\"}");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.HeaderCount("Content-Type"), 1u);
    // The POST sends the whole table as plain headers, user agent included, in order.
    EXPECT_EQ(request.HeaderCount("User-Agent"), 1u);
    EXPECT_EQ(request.Header("User-Agent"), "android;5.0.1;Pixel 9;1.2.0");
    std::vector<std::string> order;
    for (const auto& [name, value] : request.headers)
        if (name == "Content-Type" || name == "platform" || name == "device" || name == "version" || name == "channel" ||
            name == "User-Agent")
            order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"Content-Type", "platform", "device", "version", "channel", "User-Agent"}));
}

TEST_F(NetWebTools, PostFailuresThatReachTheCaller) {
    HttpTestServer server;
    server.SetRule("/ok", BodyRule("fine"));

    {
        // No header table: logged in full, the task fails, nothing is sent, no callback.
        WebTools::RequestHeader.reset();
        VornTest::LogCapture log;
        int calls = 0;
        auto task = WebTools::PostRequest(server.Url("/ok"), "{}", [&calls](std::optional<std::string>) { ++calls; });
        RunUntilDone(task);
        EXPECT_THROW(task.Result(), Engine::NullReference);
        EXPECT_EQ(calls, 0);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0].rfind("Engine::NullReference: ", 0), 0u) << log.Errors()[0];
        EXPECT_TRUE(server.Requests().empty());
    }
    {
        // A throwing callback fails the task and is not logged here.
        WebTools::RequestHeader = AppHeaders();
        VornTest::LogCapture log;
        auto task = WebTools::PostRequest(server.Url("/ok"), "{}", [](std::optional<std::string> text) {
            throw std::runtime_error("callback failed on " + text.value_or("<null>"));
        });
        RunUntilDone(task);
        try {
            task.Result();
            ADD_FAILURE() << "expected the callback's exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "callback failed on fine");
        }
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(Engine::Net::ActiveWebRequestCount(), 0u);
    }
}

TEST_F(NetWebTools, ResetDropsAPendingPostAndRequestsStillRunAfterIt) {
    HttpTestServer server;
    server.SetRule("/slow", BodyRule("late", 2000));
    server.SetRule("/ok", BodyRule("after reset"));
    {
        auto task = WebTools::PostRequest(server.Url("/slow"), "{}");
        Frame();
        EXPECT_EQ(Engine::Net::ActiveWebRequestCount(), 1u);
        Engine::Runtime::Reset();  // destroys the waiting task, and with it its request
        EXPECT_EQ(Engine::Net::ActiveWebRequestCount(), 0u);
    }
    // The frame loop still drives web requests after a Reset.
    std::optional<std::string> delivered;
    auto task = WebTools::PostRequest(server.Url("/ok"), "{}", [&delivered](std::optional<std::string> t) { delivered = t; });
    RunUntilDone(task);
    EXPECT_EQ(delivered, "after reset");
}

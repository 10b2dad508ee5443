#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/NetTestHelpers.h"
#include "engine/net/BlockingRequest.h"
#include "support/HttpTestServer.h"

using Engine::Net::BlockingRequest;
using Engine::Net::RequestError;
using testing::HasSubstr;
using VornTest::HttpRule;
using VornTest::HttpTestServer;
using VornTest::PatternBytes;
using VornTest::ReadAll;

namespace {

class NetBlockingRequest : public testing::Test {
protected:
    HttpTestServer server;
};

TEST_F(NetBlockingRequest, ReadsA200BodyInReadsOfAtMostTheBufferSize) {
    const std::string bytes = PatternBytes(300 * 1024 + 17);
    server.AddFile("/data.bin", bytes);
    BlockingRequest request(server.Url("/data.bin"));
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.ContentLength(), static_cast<int64_t>(bytes.size()));
    auto result = ReadAll(request, 4096);
    EXPECT_EQ(result.last, 0);
    EXPECT_LE(result.largestRead, 4096u);
    EXPECT_TRUE(result.body == bytes);
    EXPECT_FALSE(request.Failed());
}

TEST_F(NetBlockingRequest, EachMethodReachesTheServer) {
    server.AddFile("/m", "ok");
    for (const auto& [method, body] : {std::pair{"GET", "ok"}, std::pair{"HEAD", ""}, std::pair{"DELETE", "ok"}}) {
        BlockingRequest request(server.Url("/m"));
        request.SetMethod(method);
        ASSERT_TRUE(request.Send()) << method << " " << request.ErrorText();
        EXPECT_EQ(ReadAll(request).body, body) << method;
        EXPECT_EQ(server.RequestsFor("/m").back().method, method);
    }
}

TEST_F(NetBlockingRequest, ErrorStatusFailsWithTheStatusLine) {
    struct Case {
        int status;
        const char* text;
    };
    for (const Case& c : {Case{404, "HTTP/1.1 404 Not Found"}, Case{500, "HTTP/1.1 500 Internal Server Error"}}) {
        HttpRule rule;
        rule.status = c.status;
        rule.body = "error page";
        server.SetRule("/e", rule);
        BlockingRequest request(server.Url("/e"));
        EXPECT_FALSE(request.Send());
        EXPECT_EQ(request.Error(), RequestError::Protocol);
        EXPECT_EQ(request.Status(), c.status);
        EXPECT_EQ(request.ErrorText(), c.text);
        char buffer[16];
        EXPECT_EQ(request.ReadBody(buffer, sizeof buffer), -1);
    }
}

TEST_F(NetBlockingRequest, RefusedConnectionFails) {
    HttpTestServer closed;
    const std::string url = closed.Url("/x");
    closed.Stop();
    BlockingRequest request(url);
    EXPECT_FALSE(request.Send());
    EXPECT_EQ(request.Error(), RequestError::Connection);
    EXPECT_THAT(request.ErrorText(), HasSubstr("Couldn't connect to server"));
    EXPECT_EQ(request.Status(), 0);
}

TEST_F(NetBlockingRequest, OnlyHttpAndHttpsAreReached) {
    HttpRule redirect;
    redirect.status = 302;
    redirect.extraHeaders = {{"Location", "file:///etc/hostname"}};
    server.SetRule("/to-file", redirect);
    for (const std::string& url : {std::string("ftp://127.0.0.1:1/x"), std::string("file:///etc/hostname"),
                                  std::string("gopher://127.0.0.1/x"), server.Url("/to-file")}) {
        BlockingRequest request(url);
        EXPECT_FALSE(request.Send()) << url;
        EXPECT_NE(request.Error(), RequestError::None) << url;
        EXPECT_FALSE(request.ErrorText().empty()) << url;
    }
}

TEST_F(NetBlockingRequest, FollowsAnHttpRedirect) {
    server.AddFile("/target", "arrived");
    HttpRule redirect;
    redirect.status = 302;
    redirect.extraHeaders = {{"Location", "/target"}};
    server.SetRule("/moved", redirect);
    BlockingRequest request(server.Url("/moved"));
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(ReadAll(request).body, "arrived");
}

TEST_F(NetBlockingRequest, SendsHeadersInInsertionOrderWithOneUserAgent) {
    server.AddFile("/h", "ok");
    BlockingRequest request(server.Url("/h"));
    request.SetHeader("platform", "linux");
    request.SetHeader("device", "dev-1");
    request.SetHeader("version", "1.2.3");
    request.SetHeader("channel", "main");
    request.SetHeader("device", "dev-2");  // replaces in place
    request.SetUserAgent("VornAgent/1.0");
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    ReadAll(request);
    auto log = server.RequestsFor("/h");
    ASSERT_EQ(log.size(), 1u);
    std::vector<std::string> ours;
    for (const auto& [name, value] : log[0].headers) {
        if (name == "platform" || name == "device" || name == "version" || name == "channel") ours.push_back(name + "=" + value);
    }
    EXPECT_THAT(ours, testing::ElementsAre("platform=linux", "device=dev-2", "version=1.2.3", "channel=main"));
    EXPECT_EQ(log[0].HeaderCount("User-Agent"), 1u);
    EXPECT_EQ(log[0].Header("User-Agent"), "VornAgent/1.0");
}

TEST_F(NetBlockingRequest, UserAgentHeaderAndSettingGiveOneUserAgent) {
    server.AddFile("/h", "ok");
    BlockingRequest request(server.Url("/h"));
    request.SetHeader("User-Agent", "FromHeader/2");
    request.SetUserAgent("FromSetting/1");
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    ReadAll(request);
    auto log = server.RequestsFor("/h");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].HeaderCount("User-Agent"), 1u);
}

TEST_F(NetBlockingRequest, RefusesHeadersWithLineBreaksOrNul) {
    server.AddFile("/h", "ok");
    struct Case {
        std::string name, value;
        bool userAgent;
    };
    const std::vector<Case> cases = {
        {"X-Bad\r", "v", false},          {"X-Bad\nInjected", "v", false},       {std::string("X-N\0ul", 6), "v", false},
        {"X-Value", "a\r\nInjected: 1", false}, {"X-Value", "a\n", false}, {"X-Value", std::string("a\0b", 3), false},
        {"", "agent\r\nInjected: 1", true},
    };
    for (const Case& c : cases) {
        BlockingRequest request(server.Url("/h"));
        if (c.userAgent) {
            request.SetUserAgent(c.value);
        } else {
            request.SetHeader(c.name, c.value);
        }
        EXPECT_FALSE(request.Send());
        EXPECT_EQ(request.Error(), RequestError::InvalidRequest);
        EXPECT_THAT(request.ErrorText(), HasSubstr("CR, LF or NUL"));
    }
    EXPECT_EQ(server.RequestCount("/h"), 0u);
}

TEST_F(NetBlockingRequest, RangeRequestGets206AndTheRightBytes) {
    const std::string bytes = PatternBytes(10000);
    server.AddFile("/r", bytes);
    struct Case {
        int64_t first, last;
        std::string contentRange;
    };
    for (const Case& c : {Case{100, 4195, "bytes 100-4195/10000"}, Case{0, 0, "bytes 0-0/10000"},
                          Case{9990, -1, "bytes 9990-9999/10000"}}) {
        BlockingRequest request(server.Url("/r"));
        request.SetRange(c.first, c.last);
        ASSERT_TRUE(request.Send()) << request.ErrorText();
        EXPECT_EQ(request.Status(), 206);
        EXPECT_EQ(request.ResponseHeader("Content-Range"), c.contentRange);
        const int64_t last = c.last < 0 ? 9999 : c.last;
        EXPECT_EQ(request.ContentLength(), last - c.first + 1);
        EXPECT_TRUE(ReadAll(request).body == bytes.substr(static_cast<size_t>(c.first), static_cast<size_t>(last - c.first + 1)));
    }
    auto log = server.RequestsFor("/r");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Range(), "bytes=100-4195");
    EXPECT_EQ(log[2].Range(), "bytes=9990-");
}

// An interim head (100 Continue) is followed by the final one, whose status and headers count.
TEST_F(NetBlockingRequest, AnInterimContinueIsNotTheFinalStatus) {
    const std::string bytes = PatternBytes(5000);
    server.AddFile("/i", bytes);
    HttpRule rule;
    rule.interimContinue = true;
    rule.delayMs = 200;  // the interim head arrives on its own, well before the final one
    server.SetRule("/i", rule);
    struct Case {
        bool range;
        int status;
        const char* statusLine;
    };
    for (const Case& c : {Case{false, 200, "HTTP/1.1 200 OK"}, Case{true, 206, "HTTP/1.1 206 Partial Content"}}) {
        BlockingRequest request(server.Url("/i"));
        if (c.range) request.SetRange(1000, 1999);
        ASSERT_TRUE(request.Send()) << request.ErrorText();
        EXPECT_EQ(request.Status(), c.status);
        EXPECT_EQ(request.StatusLine(), c.statusLine);
        EXPECT_EQ(request.ResponseHeader("Accept-Ranges"), "bytes");
        EXPECT_EQ(request.ContentLength(), c.range ? 1000 : 5000);
        EXPECT_TRUE(ReadAll(request).body == (c.range ? bytes.substr(1000, 1000) : bytes));
    }
}

TEST_F(NetBlockingRequest, ContentLengthIsMinusOneWhenAbsent) {
    const std::string bytes = PatternBytes(50000);
    server.AddFile("/chunked", bytes);
    server.AddFile("/close", bytes);
    HttpRule chunked;
    chunked.length = HttpRule::Length::Chunked;
    server.SetRule("/chunked", chunked);
    HttpRule close;
    close.length = HttpRule::Length::CloseDelimited;
    server.SetRule("/close", close);
    for (const char* path : {"/chunked", "/close"}) {
        BlockingRequest request(server.Url(path));
        ASSERT_TRUE(request.Send()) << request.ErrorText();
        EXPECT_EQ(request.ContentLength(), -1) << path;
        auto result = ReadAll(request);
        EXPECT_EQ(result.last, 0) << path << " " << request.ErrorText();
        EXPECT_TRUE(result.body == bytes) << path;
    }
}

TEST_F(NetBlockingRequest, ConnectionDroppedMidBodyFailsTheRead) {
    server.AddFile("/drop", PatternBytes(100000));
    HttpRule rule;
    rule.dropAfterBytes = 30000;
    server.SetRule("/drop", rule);
    BlockingRequest request(server.Url("/drop"));
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    auto result = ReadAll(request);
    EXPECT_EQ(result.last, -1);
    EXPECT_EQ(result.body.size(), 30000u);
    EXPECT_EQ(request.Error(), RequestError::Connection);
    EXPECT_FALSE(request.ErrorText().empty());
}

TEST_F(NetBlockingRequest, TrickleLongerThanTheResponseTimeOutSucceeds) {
    const std::string bytes = PatternBytes(40 * 64);
    server.AddFile("/slow", bytes);
    HttpRule rule;
    rule.trickleBytes = 64;
    rule.tricklePauseMs = 15;  // about 600 ms in all, never a gap near the read time-out
    server.SetRule("/slow", rule);
    BlockingRequest request(server.Url("/slow"));
    request.SetResponseTimeoutMs(250);
    request.SetReadWriteTimeoutMs(250);
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    auto result = ReadAll(request);
    EXPECT_EQ(result.last, 0) << request.ErrorText();
    EXPECT_TRUE(result.body == bytes);
}

TEST_F(NetBlockingRequest, StallLongerThanTheReadWriteTimeOutFails) {
    server.AddFile("/stall", PatternBytes(20000));
    HttpRule rule;
    rule.stallAfterBytes = 5000;
    rule.stallMs = 3000;
    server.SetRule("/stall", rule);
    BlockingRequest request(server.Url("/stall"));
    request.SetResponseTimeoutMs(2000);
    request.SetReadWriteTimeoutMs(150);
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    auto result = ReadAll(request);
    EXPECT_EQ(result.last, -1);
    EXPECT_EQ(result.body.size(), 5000u);
    EXPECT_EQ(request.Error(), RequestError::Timeout);
    EXPECT_THAT(request.ErrorText(), HasSubstr("150 ms"));
}

TEST_F(NetBlockingRequest, NoResponseHeadWithinTheResponseTimeOutFails) {
    server.AddFile("/late", "late");
    HttpRule rule;
    rule.delayMs = 3000;
    server.SetRule("/late", rule);
    BlockingRequest request(server.Url("/late"));
    request.SetResponseTimeoutMs(150);
    request.SetReadWriteTimeoutMs(5000);
    EXPECT_FALSE(request.Send());
    EXPECT_EQ(request.Error(), RequestError::Timeout);
    EXPECT_THAT(request.ErrorText(), HasSubstr("no response within 150 ms"));
}

TEST_F(NetBlockingRequest, AbortFromAnotherThreadEndsABlockedRead) {
    server.AddFile("/stall", PatternBytes(20000));
    HttpRule rule;
    rule.stallAfterBytes = 1000;
    rule.stallMs = 20000;
    server.SetRule("/stall", rule);
    BlockingRequest request(server.Url("/stall"));
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    char buffer[4096];
    int64_t got = 0;
    while (got < 1000) {
        int64_t n = request.ReadBody(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got += n;
    }
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        request.Abort();
    });
    EXPECT_EQ(request.ReadBody(buffer, sizeof buffer), -1);
    aborter.join();
    EXPECT_EQ(request.Error(), RequestError::Aborted);
}

TEST_F(NetBlockingRequest, AbortFromAnotherThreadEndsABlockedSend) {
    server.AddFile("/late", "late");
    HttpRule rule;
    rule.delayMs = 20000;
    server.SetRule("/late", rule);
    BlockingRequest request(server.Url("/late"));
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        request.Abort();
    });
    EXPECT_FALSE(request.Send());
    aborter.join();
    EXPECT_EQ(request.Error(), RequestError::Aborted);
}

TEST_F(NetBlockingRequest, Http10PinReachesTheServer) {
    server.AddFile("/v", PatternBytes(1000));
    for (bool pin : {true, false}) {
        BlockingRequest request(server.Url("/v"));
        request.SetHttp10(pin);
        ASSERT_TRUE(request.Send()) << request.ErrorText();
        EXPECT_EQ(ReadAll(request).body.size(), 1000u);
    }
    auto log = server.RequestsFor("/v");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].version, "HTTP/1.0");
    EXPECT_EQ(log[1].version, "HTTP/1.1");
}

TEST_F(NetBlockingRequest, CloseWithoutReadingEndsALargeTransfer) {
    server.AddFile("/big", PatternBytes(8 * 1024 * 1024));
    BlockingRequest request(server.Url("/big"));
    request.SetResponseTimeoutMs(15000);
    request.SetReadWriteTimeoutMs(30000);
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    EXPECT_EQ(request.ContentLength(), 8 * 1024 * 1024);
    request.Close();
    EXPECT_FALSE(request.Failed());
    char buffer[16];
    EXPECT_EQ(request.ReadBody(buffer, sizeof buffer), 0);
}

}  // namespace

TEST(BlockingRequestSlot, ClearedWhenTheScopeEndsAlsoByAnException) {
    std::mutex mutex;
    BlockingRequest request("http://127.0.0.1:1/");
    BlockingRequest* slot = nullptr;
    {
        slot = &request;
        Engine::Net::ClearRequestOnExit clear(mutex, slot);
        EXPECT_EQ(slot, &request);
    }
    EXPECT_EQ(slot, nullptr);
    slot = &request;
    try {
        Engine::Net::ClearRequestOnExit clear(mutex, slot);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(slot, nullptr);
    // The lock is free again.
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

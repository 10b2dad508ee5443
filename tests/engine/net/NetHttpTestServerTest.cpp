#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/NetTestHelpers.h"
#include "engine/net/BlockingRequest.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

using Engine::Net::BlockingRequest;
using Engine::Net::RequestError;
using VornTest::HttpRule;
using VornTest::HttpTestServer;
using VornTest::PatternBytes;
using VornTest::ReadAll;

namespace {

class NetHttpTestServer : public testing::Test {
protected:
    HttpTestServer server;
};

TEST_F(NetHttpTestServer, RangeKnobs) {
    const std::string bytes = PatternBytes(1000);
    server.AddFile("/f", bytes);
    server.AddFile("/whole", bytes);
    HttpRule ignore;
    ignore.ignoreRange = true;
    server.SetRule("/whole", ignore);

    BlockingRequest beyond(server.Url("/f"));
    beyond.SetRange(1000, -1);
    EXPECT_FALSE(beyond.Send());
    EXPECT_EQ(beyond.Status(), 416);
    EXPECT_EQ(beyond.ResponseHeader("Content-Range"), "bytes */1000");

    BlockingRequest ignored(server.Url("/whole"));
    ignored.SetRange(10, 19);
    ASSERT_TRUE(ignored.Send()) << ignored.ErrorText();
    EXPECT_EQ(ignored.Status(), 200);
    EXPECT_FALSE(ignored.ResponseHeader("Content-Range").has_value());
    EXPECT_TRUE(ReadAll(ignored).body == bytes);
}

TEST_F(NetHttpTestServer, FailsTheFirstRequestsThenServes) {
    server.AddFile("/flaky", "fine");
    HttpRule rule;
    rule.failFirst = 2;
    rule.failStatus = 503;
    server.SetRule("/flaky", rule);
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
        BlockingRequest request(server.Url("/flaky"));
        request.Send();
        statuses.push_back(request.Status());
    }
    EXPECT_THAT(statuses, testing::ElementsAre(503, 503, 200));
    EXPECT_EQ(server.RequestCount("/flaky"), 3u);
}

TEST_F(NetHttpTestServer, CorruptsOneByte) {
    const std::string bytes = PatternBytes(5000);
    server.AddFile("/c", bytes);
    HttpRule rule;
    rule.corruptOffset = 4321;
    server.SetRule("/c", rule);
    BlockingRequest request(server.Url("/c"));
    request.SetRange(4000, 4999);
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    std::string body = ReadAll(request).body;
    ASSERT_EQ(body.size(), 1000u);
    std::string expected = bytes.substr(4000);
    EXPECT_NE(body[321], expected[321]);
    body[321] = expected[321];
    EXPECT_TRUE(body == expected);
}

TEST_F(NetHttpTestServer, ServesAFolderWithoutLeavingIt) {
    VornTest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "pub");
    std::ofstream(dir / "pub/a.txt") << "inside";
    std::ofstream(dir / "outside.txt") << "outside";
    server.ServeFolder(dir.Path() / "pub");
    BlockingRequest inside(server.Url("/a.txt"));
    ASSERT_TRUE(inside.Send()) << inside.ErrorText();
    EXPECT_EQ(ReadAll(inside).body, "inside");
    BlockingRequest outside(server.Url("/../outside.txt"));
    outside.SetFollowRedirects(false);
    EXPECT_FALSE(outside.Send());
    EXPECT_NE(outside.Status(), 200);
}

TEST_F(NetHttpTestServer, RecordsPeakConcurrency) {
    server.AddFile("/slow", "x");
    HttpRule rule;
    rule.delayMs = 300;
    server.SetRule("/slow", rule);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            BlockingRequest request(server.Url("/slow"));
            if (request.Send()) ReadAll(request);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(server.RequestCount("/slow"), 3u);
    EXPECT_EQ(server.PeakConcurrent(), 3);
    server.ClearLog();
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NetHttpTestServer, StopEndsStalledConnections) {
    server.AddFile("/stall", PatternBytes(10000));
    HttpRule rule;
    rule.stallAfterBytes = 100;
    rule.stallMs = 60000;
    server.SetRule("/stall", rule);
    BlockingRequest request(server.Url("/stall"));
    ASSERT_TRUE(request.Send()) << request.ErrorText();
    char buffer[4096];
    ASSERT_GT(request.ReadBody(buffer, sizeof buffer), 0);
    server.Stop();
    EXPECT_EQ(ReadAll(request).last, -1);
}

}  // namespace

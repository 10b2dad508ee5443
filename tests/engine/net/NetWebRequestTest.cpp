/*
 * Sends WebRequest objects to an HttpTestServer and to files on disk, then compares what the
 * caller reads with what the server logged. Send starts a transfer and polling moves it on:
 * PollUntilDone, or PollWebRequests in the abort test, has to run before a result can be read,
 * unless Send itself refuses the request. Outcomes fall into three groups: Success, ProtocolError
 * for a response with an error status, and ConnectionError where no response came. A body is
 * optional, so the tests keep absent and empty apart.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/NetTestHelpers.h"
#include "engine/net/WebRequest.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

using Engine::Net::WebRequest;
using Engine::Net::WebResult;
using testing::HasSubstr;
using VornTest::HttpRule;
using VornTest::HttpTestServer;
using VornTest::PollUntilDone;

namespace {

class NetWebRequest : public testing::Test {
protected:
    HttpTestServer server;
    VornTest::TempDir dir;
};

TEST_F(NetWebRequest, PostsAJsonBodyWithHeaders) {
    HttpRule reply;
    reply.body = R"({"ok":true})";
    server.SetRule("/api/post", reply);
    const std::string json = R"({"name":"stage","n":1})";
    WebRequest request(server.Url("/api/post"), "POST");
    request.SetUploadBody(json);
    request.SetRequestHeader("Content-Type", "application/json");
    request.SetRequestHeader("platform", "linux");
    request.SetRequestHeader("User-Agent", "VornAgent/1.0");
    request.Send();
    // Send returns with the transfer still open; without the polling below, the checks on the
    // result would run too early.
    EXPECT_FALSE(request.IsDone());
    PollUntilDone(request);
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.Result(), WebResult::Success) << request.Error();
    EXPECT_EQ(request.ResponseCode(), 200);
    EXPECT_EQ(request.Text(), R"({"ok":true})");
    EXPECT_TRUE(request.Error().empty());
    // A finished request has left the active set although the object still exists.
    EXPECT_EQ(Engine::Net::ActiveWebRequestCount(), 0u);

    auto log = server.RequestsFor("/api/post");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, json);
    // The count matters as much as the value: a default header sent beside the caller's would make
    // it 2.
    EXPECT_EQ(log[0].HeaderCount("Content-Type"), 1u);
    EXPECT_EQ(log[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(log[0].HeaderCount("User-Agent"), 1u);
    EXPECT_EQ(log[0].Header("User-Agent"), "VornAgent/1.0");
    EXPECT_EQ(log[0].Header("platform"), "linux");
    // An Expect header would let an HTTP/1.1 client hold back the body while it waits for an
    // interim reply, so none may be sent.
    EXPECT_FALSE(log[0].Header("Expect").has_value());
}

TEST_F(NetWebRequest, RawBodyWithoutContentTypeSendsNone) {
    server.AddFile("/p", "ok");
    WebRequest request(server.Url("/p"), "POST");
    request.SetUploadBody(std::vector<unsigned char>{1, 2, 3});
    request.Send();
    PollUntilDone(request);
    EXPECT_EQ(request.Result(), WebResult::Success) << request.Error();
    auto log = server.RequestsFor("/p");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].body, std::string("\x01\x02\x03"));
    EXPECT_FALSE(log[0].Header("Content-Type").has_value());
}

TEST_F(NetWebRequest, EachMethodReachesTheServerWithOrWithoutABody) {
    struct Case {
        const char* method;
        // With nullopt SetUploadBody is not called at all; an empty string calls it with zero
        // bytes, which must still go out as a POST.
        std::optional<std::string> upload;
        const char* body;  // what the response body reads
    };
    const Case cases[] = {
        {"GET", std::nullopt, "ok"},  {"HEAD", std::nullopt, ""},   {"DELETE", std::nullopt, "ok"},
        {"POST", std::string("b"), "ok"}, {"PUT", std::string("b"), "ok"}, {"POST", std::string(), "ok"},
    };
    server.AddFile("/m", "ok");
    for (const auto& c : cases) {
        // The server's log grows over the loop, so a case is checked against the count before it
        // and the last entry.
        const size_t before = server.RequestsFor("/m").size();
        WebRequest request(server.Url("/m"), c.method);
        if (c.upload) request.SetUploadBody(*c.upload);
        request.Send();
        PollUntilDone(request);
        EXPECT_EQ(request.Result(), WebResult::Success) << c.method << " " << request.Error();
        // The fallback text tells an absent body from an empty one: HEAD has to give a present,
        // empty text.
        EXPECT_EQ(request.Text().value_or("(none)"), c.body) << c.method;
        auto log = server.RequestsFor("/m");
        ASSERT_EQ(log.size(), before + 1) << c.method;
        EXPECT_EQ(log.back().method, c.method);
        EXPECT_EQ(log.back().body, c.upload.value_or("")) << c.method;
    }
}

TEST_F(NetWebRequest, ErrorStatusIsAProtocolErrorWithItsBody) {
    WebRequest request(server.Url("/missing"));
    request.Send();
    PollUntilDone(request);
    EXPECT_EQ(request.Result(), WebResult::ProtocolError);
    EXPECT_EQ(request.ResponseCode(), 404);
    EXPECT_EQ(request.Error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(request.Text(), "not found");
}

TEST_F(NetWebRequest, BodyIsAbsentWithoutAResponseAndEmptyWhenEmpty) {
    HttpRule empty;
    empty.status = 204;
    server.SetRule("/empty", empty);
    WebRequest emptyRequest(server.Url("/empty"));
    emptyRequest.Send();

    // Started only to get a URL; once it is stopped, nothing answers there. The URL is taken
    // before Stop.
    HttpTestServer closed;
    const std::string closedUrl = closed.Url("/x");
    closed.Stop();
    WebRequest refused(closedUrl);
    refused.Send();

    // Both requests were sent before either was polled, so the two must not disturb each other.
    PollUntilDone(emptyRequest);
    PollUntilDone(refused);
    EXPECT_EQ(emptyRequest.Result(), WebResult::Success) << emptyRequest.Error();
    ASSERT_TRUE(emptyRequest.Body().has_value());
    EXPECT_TRUE(emptyRequest.Body()->empty());
    EXPECT_EQ(emptyRequest.Text(), "");

    EXPECT_EQ(refused.Result(), WebResult::ConnectionError);
    EXPECT_THAT(refused.Error(), HasSubstr("Couldn't connect to server"));
    EXPECT_FALSE(refused.Body().has_value());
    EXPECT_FALSE(refused.Text().has_value());
    EXPECT_EQ(refused.ResponseCode(), 0);
}

TEST_F(NetWebRequest, ReadsLocalFiles) {
    const std::string present = dir / "picture one.bin";
    const std::string emptyFile = dir / "empty.bin";
    {
        // The length 8 is explicit because the data holds a NUL; without it the string would end
        // after 6 bytes. Binary mode keeps CR and LF as they are, and the unnamed streams close at
        // the end of their statements, before the files are read.
        std::ofstream(present, std::ios::binary) << std::string("\x89PNG\r\n\x00\x01", 8);
        std::ofstream(emptyFile, std::ios::binary);
    }
    auto request = WebRequest::LocalFile(present);
    request->Send();
    PollUntilDone(*request);
    EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
    ASSERT_TRUE(request->Body().has_value());
    EXPECT_EQ(request->Text(), std::string("\x89PNG\r\n\x00\x01", 8));

    auto empty = WebRequest::LocalFile(emptyFile);
    empty->Send();
    PollUntilDone(*empty);
    EXPECT_EQ(empty->Result(), WebResult::Success) << empty->Error();
    ASSERT_TRUE(empty->Body().has_value());
    EXPECT_TRUE(empty->Body()->empty());

    auto missing = WebRequest::LocalFile(dir / "missing.bin");
    missing->Send();
    PollUntilDone(*missing);
    // A missing file reports like a refused connection: ConnectionError, some error text and no
    // body.
    EXPECT_EQ(missing->Result(), WebResult::ConnectionError);
    EXPECT_FALSE(missing->Error().empty());
    EXPECT_FALSE(missing->Body().has_value());
}

TEST_F(NetWebRequest, FileUrlsDoNotGoThroughTheNetworkForm) {
    const std::string path = dir / "secret.txt";
    std::ofstream(path) << "secret";
    // The file exists, so the failure comes from the file scheme in the plain constructor;
    // LocalFile is the way that reads from disk.
    WebRequest request("file://" + path);
    request.Send();
    PollUntilDone(request);
    EXPECT_EQ(request.Result(), WebResult::ConnectionError);
    EXPECT_FALSE(request.Body().has_value());
}

TEST_F(NetWebRequest, RefusedHeaderEndsTheRequestAtSend) {
    server.AddFile("/h", "ok");
    WebRequest request(server.Url("/h"), "POST");
    // Written out as is, this value would end its header line and start a second one.
    request.SetRequestHeader("X-Value", "a\r\nInjected: 1");
    request.Send();
    // There was no poll: the request is already over when Send returns, and the server saw
    // nothing.
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.Result(), WebResult::ConnectionError);
    EXPECT_THAT(request.Error(), HasSubstr("CR, LF or NUL"));
    EXPECT_EQ(server.RequestCount("/h"), 0u);
}

TEST_F(NetWebRequest, AbortEndsARequestInFlight) {
    server.AddFile("/late", "late");
    HttpRule rule;
    rule.delayMs = 20000;
    server.SetRule("/late", rule);
    WebRequest request(server.Url("/late"));
    request.Send();
    Engine::Net::PollWebRequests();
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(Engine::Net::ActiveWebRequestCount(), 1u);
    request.Abort();
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.Result(), WebResult::ConnectionError);
    EXPECT_EQ(request.Error(), "Request aborted");
    EXPECT_EQ(Engine::Net::ActiveWebRequestCount(), 0u);
    // Disposing after an abort and polling with nothing active must both work; getting to the end
    // of the test is the check.
    request.Dispose();
    Engine::Net::PollWebRequests();
}

TEST_F(NetWebRequest, Http10PinReachesTheServer) {
    server.AddFile("/v", "ok");
    WebRequest request(server.Url("/v"));
    request.SetHttp10(true);
    request.Send();
    PollUntilDone(request);
    EXPECT_EQ(request.Result(), WebResult::Success) << request.Error();
    auto log = server.RequestsFor("/v");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].version, "HTTP/1.0");
}

}  // namespace

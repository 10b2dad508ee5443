#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "download/VornDownloadManager.h"
#include "support/HttpTestServer.h"
#include "support/NetTestHelpers.h"
#include "support/TempDir.h"
#include "support/TlsTestCertificates.h"

using VornSys::Download::VornDownloadManager;
using VornTest::HttpTestServer;

TEST(NetWebRequestFactory, PlainHttpIsPinnedToHttp10) {
    HttpTestServer server;
    server.AddFile("/a", "abc");
    auto request = VornDownloadManager::CreateWebRequest(server.Url("/a"));
    ASSERT_TRUE(request->Send()) << request->ErrorText();
    EXPECT_EQ(VornTest::ReadAll(*request).body, "abc");
    auto log = server.RequestsFor("/a");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].version, "HTTP/1.0");
    EXPECT_EQ(log[0].method, "GET");
}

TEST(NetWebRequestFactory, SecureUrlsInAnyCaseAndRefusedChains) {
    VornTest::TlsTestCertificates certificates;
    VornTest::TempDir dir;
    const std::string caFile = dir / "ca.pem";
    certificates.WriteCaFile(caFile);

    HttpTestServer trusted(certificates.LoopbackLeaf());
    trusted.AddFile("/s", "secure");
    {
        VornTest::CaFileScope scope(caFile);
        auto request = VornDownloadManager::CreateWebRequest("HTTPS" + trusted.Url("/s").substr(5));
        EXPECT_TRUE(VornDownloadManager::SecureTransportInstalled());
        ASSERT_TRUE(request->Send()) << request->ErrorText();
        EXPECT_EQ(VornTest::ReadAll(*request).body, "secure");
        EXPECT_EQ(trusted.RequestsFor("/s").at(0).version, "HTTP/1.1");
    }

    // A chain the platform cannot validate: the caller sees a web error, not a response.
    HttpTestServer selfSigned(VornTest::TlsTestCertificates::SelfSigned());
    selfSigned.AddFile("/s", "secure");
    auto request = VornDownloadManager::CreateWebRequest(selfSigned.Url("/s"));
    EXPECT_FALSE(request->Send());
    EXPECT_FALSE(request->ErrorText().empty());
    EXPECT_TRUE(selfSigned.RequestsFor("/s").empty());
}

TEST(NetWebRequestFactory, OtherSchemesAreRefused) {
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "local", "", "httpx://a"}) {
        EXPECT_THROW(VornDownloadManager::CreateWebRequest(url), std::invalid_argument) << url;
    }
}

TEST(NetWebRequestFactory, ConnectionLimitPerEndpointSpansRequests) {
    // Blocking requests on many threads share the limit of 100 connections to one endpoint. The
    // server holds every answer after its head, so exactly the first 100 can be in at once.
    HttpTestServer server;
    server.AddFile("/slow", "abc");
    VornTest::HttpRule hold;
    hold.stallAfterBytes = 0;
    hold.stallMs = 60000;
    server.SetRule("/slow", hold);
    constexpr int kRequests = 110;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i) {
        threads.emplace_back([&] {
            auto request = VornDownloadManager::CreateWebRequest(server.Url("/slow"));
            request->SetResponseTimeoutMs(60000);
            if (request->Send() && VornTest::ReadAll(*request).body == "abc") ++ok;
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.RequestCount("/slow") < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // room for a 101st, were one let through
    EXPECT_EQ(server.RequestCount("/slow"), 100u);
    EXPECT_EQ(server.PeakConcurrent(), 100);
    server.EndStalls();
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), kRequests);
}

TEST(NetWebRequestFactory, ARequestsConnectionIsClosedWhenItGivesItsSlotBack) {
    // A secure request keeps its connection alive after the answer; once the request is closed
    // and its slot free for another, that connection must be gone, even while the request object
    // itself is still held.
    VornTest::TlsTestCertificates certificates;
    VornTest::TempDir dir;
    const std::string caFile = dir / "ca.pem";
    certificates.WriteCaFile(caFile);
    VornTest::CaFileScope scope(caFile);
    HttpTestServer server(certificates.LoopbackLeaf());
    server.AddFile("/k", "keep");
    std::vector<std::unique_ptr<Engine::Net::BlockingRequest>> held;
    for (int i = 0; i < 3; ++i) {
        auto request = VornDownloadManager::CreateWebRequest(server.Url("/k"));
        ASSERT_TRUE(request->Send()) << request->ErrorText();
        EXPECT_EQ(VornTest::ReadAll(*request).body, "keep");
        request->Close();
        held.push_back(std::move(request));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.OpenConnections() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.OpenConnections(), 0);
    EXPECT_EQ(server.RequestCount("/k"), 3u);
}

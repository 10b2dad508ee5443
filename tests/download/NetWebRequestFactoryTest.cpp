#include <gtest/gtest.h>

#include <atomic>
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
    // Blocking requests on many threads share the limit of 100 connections to one endpoint.
    HttpTestServer server;
    server.AddFile("/slow", "abc");
    VornTest::HttpRule slow;
    slow.delayMs = 400;
    server.SetRule("/slow", slow);
    constexpr int kRequests = 110;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i) {
        threads.emplace_back([&] {
            auto request = VornDownloadManager::CreateWebRequest(server.Url("/slow"));
            request->SetResponseTimeoutMs(20000);
            if (request->Send() && VornTest::ReadAll(*request).body == "abc") ++ok;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), kRequests);
    EXPECT_LE(server.PeakConcurrent(), 100);
    EXPECT_GT(server.PeakConcurrent(), 50);
}

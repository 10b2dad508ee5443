#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "support/NetTestHelpers.h"
#include "engine/net/BlockingRequest.h"
#include "engine/net/WebRequest.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "support/TlsTestCertificates.h"

using Engine::Net::BlockingRequest;
using Engine::Net::RequestError;
using Engine::Net::WebRequest;
using Engine::Net::WebResult;
using testing::HasSubstr;
using VornTest::CaFileScope;
using VornTest::HttpTestServer;
using VornTest::ReadAll;
using VornTest::TlsTestCertificates;

namespace {

class NetTls : public testing::Test {
protected:
    static void SetUpTestSuite() { certificates = new TlsTestCertificates(); }
    static void TearDownTestSuite() {
        delete certificates;
        certificates = nullptr;
    }
    void SetUp() override { certificates->WriteCaFile(caFile); }

    static TlsTestCertificates* certificates;
    VornTest::TempDir dir;
    std::string caFile = dir / "ca.pem";
};

TlsTestCertificates* NetTls::certificates = nullptr;

class RecordingHandler : public Engine::Net::CertificateHandler {
public:
    explicit RecordingHandler(bool accept) : accept_(accept) {}
    bool ValidateCertificate(const std::vector<unsigned char>& certificateData) override {
        ++calls;
        lastSize = certificateData.size();
        std::lock_guard lock(mutex);
        lastData = certificateData;
        lastHost = PeerHost();
        return accept_;
    }
    std::atomic<int> calls{0};
    std::atomic<size_t> lastSize{0};
    std::mutex mutex;
    std::vector<unsigned char> lastData;
    std::string lastHost;

private:
    bool accept_;
};

TEST_F(NetTls, CaVerifiedServerIsAccepted) {
    HttpTestServer server(certificates->LoopbackLeaf());
    server.AddFile("/s", "secure");
    CaFileScope scope(caFile);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        BlockingRequest request(server.Url("/s", host));
        ASSERT_TRUE(request.Send()) << host << ": " << request.ErrorText();
        EXPECT_EQ(ReadAll(request).body, "secure");
    }
    auto log = server.RequestsFor("/s");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].tls);
}

TEST_F(NetTls, UntrustedOrMismatchedCertificatesAreRefused) {
    struct Case {
        const char* what;
        VornTest::TlsIdentity identity;
        bool trustTestCa;
    };
    const std::vector<Case> cases = {
        {"self-signed", TlsTestCertificates::SelfSigned(), true},
        {"test CA not trusted", certificates->LoopbackLeaf(), false},
        {"wrong host name", certificates->Leaf({"other.invalid"}, {"10.1.2.3"}), true},
    };
    for (const Case& c : cases) {
        HttpTestServer server(c.identity);
        server.AddFile("/s", "secure");
        CaFileScope scope(c.trustTestCa ? caFile : std::string());
        BlockingRequest request(server.Url("/s"));
        EXPECT_FALSE(request.Send()) << c.what;
        EXPECT_EQ(request.Error(), RequestError::Connection) << c.what;
        EXPECT_FALSE(request.ErrorText().empty()) << c.what;
        EXPECT_EQ(server.RequestCount("/s"), 0u) << c.what;
    }
}

TEST_F(NetTls, CertificateHandlerDecidesAfterVerification) {
    HttpTestServer server(certificates->LoopbackLeaf());
    server.AddFile("/s", "secure");
    CaFileScope scope(caFile);

    auto accepting = std::make_shared<RecordingHandler>(true);
    BlockingRequest accepted(server.Url("/s"));
    accepted.SetCertificateHandler(accepting);
    ASSERT_TRUE(accepted.Send()) << accepted.ErrorText();
    EXPECT_EQ(accepting->calls.load(), 1);
    EXPECT_GT(accepting->lastSize.load(), 100u);

    auto refusing = std::make_shared<RecordingHandler>(false);
    BlockingRequest refused(server.Url("/s"));
    refused.SetCertificateHandler(refusing);
    EXPECT_FALSE(refused.Send());
    EXPECT_EQ(refused.Error(), RequestError::Connection);
    EXPECT_EQ(refusing->calls.load(), 1);
    EXPECT_EQ(server.RequestCount("/s"), 1u);
}

TEST_F(NetTls, CertificateHandlerSeesThePresentedChainAndTheHostName) {
    const VornTest::TlsIdentity identity = certificates->LeafViaIntermediate({"localhost"}, {"127.0.0.1"});
    HttpTestServer server(identity);
    server.AddFile("/s", "secure");
    CaFileScope scope(caFile);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto recording = std::make_shared<RecordingHandler>(true);
        BlockingRequest request(server.Url("/s", host));
        request.SetCertificateHandler(recording);
        ASSERT_TRUE(request.Send()) << host << ": " << request.ErrorText();
        std::lock_guard lock(recording->mutex);
        EXPECT_EQ(recording->lastData, TlsTestCertificates::ChainDer(identity.certificatePem)) << host;
        EXPECT_EQ(recording->lastHost, host);
    }
}

TEST_F(NetTls, AcceptingHandlerCannotOverrideFailedVerification) {
    for (const auto& identity : {TlsTestCertificates::SelfSigned(), certificates->Leaf({"other.invalid"}, {})}) {
        HttpTestServer server(identity);
        server.AddFile("/s", "secure");
        CaFileScope scope(caFile);
        auto accepting = std::make_shared<RecordingHandler>(true);
        BlockingRequest request(server.Url("/s"));
        request.SetCertificateHandler(accepting);
        EXPECT_FALSE(request.Send());
        EXPECT_EQ(server.RequestCount("/s"), 0u);
    }
}

TEST_F(NetTls, PolledRequestVerifiesToo) {
    HttpTestServer good(certificates->LoopbackLeaf());
    good.AddFile("/s", "secure");
    HttpTestServer bad(TlsTestCertificates::SelfSigned());
    bad.AddFile("/s", "secure");
    CaFileScope scope(caFile);

    WebRequest ok(good.Url("/s"));
    ok.Send();
    VornTest::PollUntilDone(ok);
    EXPECT_EQ(ok.Result(), WebResult::Success) << ok.Error();
    EXPECT_EQ(ok.Text(), "secure");

    WebRequest refused(bad.Url("/s"));
    refused.Send();
    VornTest::PollUntilDone(refused);
    EXPECT_EQ(refused.Result(), WebResult::ConnectionError);
    EXPECT_THAT(refused.Error(), HasSubstr("certificate"));
    EXPECT_FALSE(refused.Body().has_value());
}

}  // namespace

/*
 * Tests the certificate handler alone on DER bytes and then inside HTTPS requests to a loopback
 * server. The certificates come from a test CA that is written to a file, and CaFileScope makes
 * that CA trusted while it is in scope. The first test hands leaves and chains directly to the
 * handler. The second attaches the handler to a web request and adds the host name, which
 * ValidateCertificate() is not given.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "engine/core/Runtime.h"
#include "engine/net/WebRequest.h"
#include "startup/CertHandler.h"
#include "support/HttpTestServer.h"
#include "support/NetTestHelpers.h"
#include "support/TempDir.h"
#include "support/TlsTestCertificates.h"

using Corvalo::Network::CertHandler;
using VornTest::TlsTestCertificates;

namespace {

// Converts the first certificate in the PEM text, so a leaf followed by its intermediate gives the
// leaf alone. Text without a certificate gives an empty vector. The BIO reads the string's memory
// without copying it, so the string must outlive it, as it does here.
std::vector<unsigned char> Der(const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    if (!cert) return {};
    // Called with null, i2d_X509() just measures. The second call writes and moves its pointer
    // past the end, which is why it gets a separate variable.
    int length = i2d_X509(cert.get(), nullptr);
    std::vector<unsigned char> der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_X509(cert.get(), &out);
    return der;
}

// Steps the frame loop until the request is done; bounded so a fault cannot hang the suite.
void TickUntilDone(Engine::Net::WebRequest& request) {
    // At the deadline the function simply returns; the caller's check of the request's result then
    // shows the failure.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
        Engine::Runtime::Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST(CertHandler, AcceptsOnlyCertificatesThatChainToATrustedRoot) {
    TlsTestCertificates certificates;
    VornTest::TempDir dir;
    const std::string caFile = dir / "ca.pem";
    certificates.WriteCaFile(caFile);
    const auto trusted = Der(certificates.LoopbackLeaf().certificatePem);
    const auto selfSigned = Der(TlsTestCertificates::SelfSigned().certificatePem);
    // A second TlsTestCertificates object brings a CA of its own, so this leaf differs from the
    // trusted one in its signer.
    const auto otherCa = Der(TlsTestCertificates().LoopbackLeaf().certificatePem);
    ASSERT_FALSE(trusted.empty());
    std::vector<unsigned char> trailing = trusted;
    trailing.push_back(0);
    const std::string viaIntermediate = certificates.LeafViaIntermediate({"localhost"}, {"127.0.0.1"}).certificatePem;
    // The chain is the leaf and then the intermediate, as DER laid end to end. The size check
    // below proves that more than the leaf is there, so dropping the last byte damages the
    // intermediate and leaves the leaf whole.
    const auto chain = TlsTestCertificates::ChainDer(viaIntermediate);
    const auto leafWithoutItsIssuer = Der(viaIntermediate);
    ASSERT_GT(chain.size(), leafWithoutItsIssuer.size());
    std::vector<unsigned char> chainCutShort(chain.begin(), chain.end() - 1);

    // One handler is used both inside and after the scope. It must accept the trusted leaf while
    // the CA file is in force and refuse it afterwards, so the trusted roots must not be fixed at
    // construction.
    CertHandler handler;
    {
        VornTest::CaFileScope scope(caFile);
        struct Case {
            const char* name;
            // A reference, so the vectors have to be named variables that outlive the table.
            const std::vector<unsigned char>& der;
            bool accepted;
        };
        const std::vector<unsigned char> empty, garbage{0x30, 0x03, 0x01, 0x02, 0x03};
        const Case cases[] = {
            {"signed by the trusted CA", trusted, true},
            {"self-signed", selfSigned, false},
            {"signed by another CA", otherCa, false},
            {"empty", empty, false},
            {"not DER", garbage, false},
            {"trailing bytes", trailing, false},
            {"leaf, then the intermediate that the CA signs", chain, true},
            {"leaf of an intermediate, without the intermediate", leafWithoutItsIssuer, false},
            {"chain whose last certificate is cut short", chainCutShort, false},
        };
        for (const Case& c : cases) EXPECT_EQ(handler.ValidateCertificate(c.der), c.accepted) << c.name;
    }
    // With the system store the test CA is unknown.
    EXPECT_FALSE(handler.ValidateCertificate(trusted));
}

TEST(NetCertHandler, AttachedToAWebRequest) {
    TlsTestCertificates certificates;
    VornTest::TempDir dir;
    const std::string caFile = dir / "ca.pem";
    certificates.WriteCaFile(caFile);
    VornTest::CaFileScope scope(caFile);
    Engine::Runtime::Reset();

    struct Case {
        const char* name;
        VornTest::TlsIdentity identity;
        const char* host;
        bool accepted;
    };
    // The two lists given to a leaf are its DNS names and its IP addresses. The host in the URL
    // must match one of them even when the chain itself is trusted.
    const Case cases[] = {
        {"signed by the trusted CA", certificates.LoopbackLeaf(), "127.0.0.1", true},
        // The server presents the intermediate that signed its certificate.
        {"through an intermediate, by address", certificates.LeafViaIntermediate({"localhost"}, {"127.0.0.1"}),
         "127.0.0.1", true},
        {"through an intermediate, by name", certificates.LeafViaIntermediate({"localhost"}, {"127.0.0.1"}),
         "localhost", true},
        {"through an intermediate, for another name",
         certificates.LeafViaIntermediate({"other.example.net"}, {"10.1.2.3"}), "127.0.0.1", false},
        // The handler cannot switch host-name checking off: a trusted certificate for another name fails.
        {"trusted, for another name", certificates.Leaf({"other.example.net"}, {}), "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        // Declared before the request, so the request is destroyed first and the server outlives
        // it.
        VornTest::HttpTestServer server(c.identity);
        server.AddFile("/s", "secure");
        Engine::Net::WebRequest request(server.Url("/s", c.host));
        request.SetCertificateHandler(std::make_shared<CertHandler>());
        request.Send();
        TickUntilDone(request);
        if (c.accepted) {
            EXPECT_EQ(request.Result(), Engine::Net::WebResult::Success) << c.name << ": " << request.Error();
            EXPECT_EQ(request.Text(), "secure") << c.name;
        } else {
            EXPECT_EQ(request.Result(), Engine::Net::WebResult::ConnectionError) << c.name;
            EXPECT_FALSE(request.Text().has_value()) << c.name;
            // The TLS handshake fails before any HTTP is sent, so the server must not have seen a
            // request.
            EXPECT_TRUE(server.Requests().empty()) << c.name;
        }
    }
    Engine::Runtime::Reset();
}

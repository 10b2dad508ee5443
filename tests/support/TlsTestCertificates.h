#pragma once
#include <string>
#include <vector>

namespace VornTest {

// A server certificate and its private key, both PEM.
struct TlsIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};

// Certificates made at test time with OpenSSL (P-256 keys, valid from an hour ago for a day):
// one test CA and the leaves it signs, or self-signed leaves.
class TlsTestCertificates {
public:
    TlsTestCertificates();  // makes the CA
    ~TlsTestCertificates();
    TlsTestCertificates(const TlsTestCertificates&) = delete;
    TlsTestCertificates& operator=(const TlsTestCertificates&) = delete;

    const std::string& CaCertificatePem() const { return caCertPem_; }
    // Writes the CA certificate to `path` (for a trusted-roots setting).
    void WriteCaFile(const std::string& path) const;

    // A leaf signed by the CA for the given names (DNS names and IP addresses).
    TlsIdentity Leaf(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ipAddresses) const;
    // A leaf signed by an intermediate CA that the CA signs; certificatePem holds the leaf, then the
    // intermediate, as a server presents its chain.
    TlsIdentity LeafViaIntermediate(const std::vector<std::string>& dnsNames,
                                    const std::vector<std::string>& ipAddresses) const;
    // A leaf for 127.0.0.1 and localhost signed by the CA.
    TlsIdentity LoopbackLeaf() const { return Leaf({"localhost"}, {"127.0.0.1"}); }
    // A self-signed certificate for 127.0.0.1 and localhost.
    static TlsIdentity SelfSigned();
    // Every certificate of a PEM text as DER, one after the other, as a server presents its chain.
    static std::vector<unsigned char> ChainDer(const std::string& pem);

private:
    struct Impl;
    Impl* impl_;
    std::string caCertPem_;
};

}  // namespace VornTest

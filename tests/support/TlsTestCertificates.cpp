/*
 * Makes throwaway X.509 certificates with OpenSSL: a CA created in the constructor, and server
 * certificates signed by it, by an intermediate or by their own key. Every certificate goes
 * through MakeCertificate and leaves as PEM text, so callers hold no OpenSSL objects. Only the
 * CA's key and certificate live as long as the object; other keys and certificates are freed once
 * they are written out.
 */
#include "support/TlsTestCertificates.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace VornTest {
namespace {

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("TlsTestCertificates: ") + what); }

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) Fail("key generation");
    return key;
}

// The context supplies the certificates that computed values are drawn from: "hash" reads the
// subject's public key, "keyid" the issuer's key identifier. Both must be in place before the
// call.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) Fail("extension");
    // X509_add_ext stores its own copy, at the end for -1, so the extension is still freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// issuer/issuerKey null: self-signed.
X509* MakeCertificate(EVP_PKEY* key, const std::string& commonName, bool isCa, const std::string& altNames,
                      X509* issuer, EVP_PKEY* issuerKey) {
    X509* cert = X509_new();
    if (!cert) Fail("certificate");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial within 127 bits, so its DER form needs no extra
    // leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Valid from an hour ago until a day from now, so a slightly slow clock still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    // A self-signed certificate is its own issuer for the extensions too.
    X509* signer = issuer ? issuer : cert;
    AddExtension(cert, signer, NID_basic_constraints, isCa ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(cert, signer, NID_key_usage, isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (!isCa) {
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        if (!altNames.empty()) AddExtension(cert, signer, NID_subject_alt_name, altNames);
    }
    // Copies the issuer's subject key identifier, which every certificate made here carries;
    // "always" makes a missing one an error.
    if (issuer) AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) <= 0) Fail("signing");
    return cert;
}

std::string CertPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own buffer, so the text is copied before BIO_free.
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string KeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string AltNames(const std::vector<std::string>& dns, const std::vector<std::string>& ips) {
    std::string out;
    auto add = [&out](const char* kind, const std::string& value) {
        if (!out.empty()) out.push_back(',');
        out.append(kind);
        out.append(value);
    };
    for (const auto& d : dns) add("DNS:", d);
    for (const auto& ip : ips) add("IP:", ip);
    return out;
}

}  // namespace

struct TlsTestCertificates::Impl {
    EVP_PKEY* caKey = nullptr;
    X509* caCert = nullptr;
};

TlsTestCertificates::TlsTestCertificates() : impl_(new Impl) {
    impl_->caKey = NewKey();
    impl_->caCert = MakeCertificate(impl_->caKey, "Vorn Test CA", true, "", nullptr, nullptr);
    caCertPem_ = CertPem(impl_->caCert);
}

TlsTestCertificates::~TlsTestCertificates() {
    X509_free(impl_->caCert);
    EVP_PKEY_free(impl_->caKey);
    delete impl_;
}

void TlsTestCertificates::WriteCaFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << caCertPem_;
    if (!out) Fail("writing the CA file");
}

namespace {

TlsIdentity SignedLeaf(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ipAddresses,
                       X509* issuer, EVP_PKEY* issuerKey) {
    EVP_PKEY* key = NewKey();
    // The common name is the first DNS name, else the first IP address, else "server".
    std::string cn = dnsNames.empty() ? (ipAddresses.empty() ? "server" : ipAddresses.front()) : dnsNames.front();
    X509* cert = MakeCertificate(key, cn, false, AltNames(dnsNames, ipAddresses), issuer, issuerKey);
    TlsIdentity identity{CertPem(cert), KeyPem(key)};
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

}  // namespace

TlsIdentity TlsTestCertificates::Leaf(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ipAddresses) const {
    return SignedLeaf(dnsNames, ipAddresses, impl_->caCert, impl_->caKey);
}

// Each call makes a new intermediate, whose key is dropped after signing the one leaf.
TlsIdentity TlsTestCertificates::LeafViaIntermediate(const std::vector<std::string>& dnsNames,
                                                     const std::vector<std::string>& ipAddresses) const {
    EVP_PKEY* key = NewKey();
    X509* intermediate = MakeCertificate(key, "Vorn Test Intermediate CA", true, "", impl_->caCert, impl_->caKey);
    TlsIdentity identity = SignedLeaf(dnsNames, ipAddresses, intermediate, key);
    // The leaf stays first and its issuer follows, the order TLS sends a chain in. The root is
    // left out, so a client must already have it.
    identity.certificatePem += CertPem(intermediate);
    X509_free(intermediate);
    EVP_PKEY_free(key);
    return identity;
}

// Needs no CA object: the certificate is signed with its own key and marked as not a CA, so it
// does not chain to the test CA.
TlsIdentity TlsTestCertificates::SelfSigned() {
    EVP_PKEY* key = NewKey();
    X509* cert = MakeCertificate(key, "localhost", false, AltNames({"localhost"}, {"127.0.0.1"}), nullptr, nullptr);
    TlsIdentity identity{CertPem(cert), KeyPem(key)};
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

// Joins the DER forms of the PEM certificates in their order, with no separators. Reading stops at
// the first failure, so text without a certificate gives an empty result.
std::vector<unsigned char> TlsTestCertificates::ChainDer(const std::string& pem) {
    std::vector<unsigned char> chain;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        // With a null output i2d_X509 only returns the length, which sizes the buffer for the
        // second call.
        int length = i2d_X509(cert, nullptr);
        if (length > 0) {
            size_t at = chain.size();
            chain.resize(at + static_cast<size_t>(length));
            // i2d_X509 moves the pointer it is given past the bytes written, hence a separate
            // variable.
            unsigned char* out = chain.data() + at;
            i2d_X509(cert, &out);
        }
        X509_free(cert);
    }
    BIO_free(bio);
    // The loop ends on a failed read, which queues an error even at the normal end of input; left
    // there, it could be taken for a failure of a later OpenSSL call on this thread.
    ERR_clear_error();
    return chain;
}

}  // namespace VornTest

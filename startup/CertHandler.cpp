#include "startup/CertHandler.h"

#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "engine/net/Settings.h"

namespace Corvalo::Network {
namespace {

using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

struct StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using CertStack = std::unique_ptr<STACK_OF(X509), StackFree>;

// The presented chain: DER certificates one after the other, the server's own first. False when
// the bytes are anything else.
bool ReadChain(const std::vector<unsigned char>& data, CertPtr& leaf, CertStack& rest) {
    const unsigned char* in = data.data();
    const unsigned char* end = data.data() + data.size();
    rest.reset(sk_X509_new_null());
    if (!rest) return false;
    while (in < end) {
        CertPtr cert(d2i_X509(nullptr, &in, static_cast<long>(end - in)), &X509_free);
        if (!cert) return false;
        if (!leaf) {
            leaf = std::move(cert);
        } else {
            if (sk_X509_push(rest.get(), cert.get()) <= 0) return false;
            (void)cert.release();
        }
    }
    return leaf != nullptr;
}

// An IP address is matched against the certificate's IP names, anything else as a DNS name.
bool ExpectHost(X509_VERIFY_PARAM* param, const std::string& host) {
    if (ASN1_OCTET_STRING* ip = a2i_IPADDRESS(host.c_str())) {
        ASN1_OCTET_STRING_free(ip);
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    }
    return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

}  // namespace

bool CertHandler::ValidateCertificate(const std::vector<unsigned char>& certificateData) {
    CertPtr leaf(nullptr, &X509_free);
    CertStack intermediates;
    if (!ReadChain(certificateData, leaf, intermediates)) return false;

    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    if (!store) return false;
    std::string caFile = Engine::Net::Settings::CaFile();
    int loaded = caFile.empty() ? X509_STORE_set_default_paths(store.get())
                                : X509_STORE_load_locations(store.get(), caFile.c_str(), nullptr);
    if (loaded != 1) return false;

    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), intermediates.get()) != 1) return false;
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
    const std::string host = PeerHost();
    if (!host.empty() && !ExpectHost(X509_STORE_CTX_get0_param(ctx.get()), host)) return false;
    // Chain, validity period (against the current time) and host name are all part of this check.
    return X509_verify_cert(ctx.get()) == 1;
}

}  // namespace Corvalo::Network

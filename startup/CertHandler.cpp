#include "startup/CertHandler.h"

#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "engine/net/Settings.h"

namespace Corvalo::Network {

bool CertHandler::ValidateCertificate(const std::vector<unsigned char>& certificateData) {
    if (certificateData.empty()) return false;
    const unsigned char* in = certificateData.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &in, static_cast<long>(certificateData.size())),
                                                     &X509_free);
    // Trailing bytes mean the data is not one certificate.
    if (!cert || in != certificateData.data() + certificateData.size()) return false;

    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    if (!store) return false;
    std::string caFile = Engine::Net::Settings::CaFile();
    int loaded = caFile.empty() ? X509_STORE_set_default_paths(store.get())
                                : X509_STORE_load_locations(store.get(), caFile.c_str(), nullptr);
    if (loaded != 1) return false;

    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr) != 1) return false;
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
    // Chain and validity period (against the current time) are both part of this check.
    return X509_verify_cert(ctx.get()) == 1;
}

}  // namespace Corvalo::Network

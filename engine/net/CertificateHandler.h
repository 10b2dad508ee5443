#pragma once
#include <vector>

#include "engine/core/Export.h"

namespace Engine::Net {

// A decision on the server certificate, asked only after the chain and the host name have
// passed verification; it can refuse a certificate, never accept one that failed.
// Called on the thread that drives the transfer.
class VORN_ENGINE_API CertificateHandler {
public:
    virtual ~CertificateHandler() = default;
    // certificateData: the DER bytes of the server's own certificate.
    virtual bool ValidateCertificate(const std::vector<unsigned char>& certificateData) = 0;
};

}  // namespace Engine::Net

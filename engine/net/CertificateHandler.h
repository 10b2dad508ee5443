#pragma once
#include <string>
#include <vector>

#include "engine/core/Export.h"

namespace Engine::Net {

// A decision on the server certificate, asked only after the chain and the host name have
// passed verification; it can refuse a certificate, never accept one that failed.
// Called on the thread that drives the transfer.
class VORN_ENGINE_API CertificateHandler {
public:
    virtual ~CertificateHandler() = default;
    // certificateData: the DER certificates the server presented, one after the other, its own
    // certificate first, then the intermediates as sent.
    virtual bool ValidateCertificate(const std::vector<unsigned char>& certificateData) = 0;

protected:
    // The host name or IP address of the connection being verified, during a ValidateCertificate
    // call the engine makes; empty at any other time.
    static std::string PeerHost();
};

}  // namespace Engine::Net

#pragma once
#include <vector>

#include "engine/core/Export.h"
#include "engine/net/CertificateHandler.h"

namespace Corvalo::Network {

// Accepts a server certificate only when it is within its validity period, chains through the
// intermediates the server presented to a root of the trusted store (the engine's CA-file
// setting, else the system store), and names the host of the connection. It can only add a
// refusal: the engine has verified the chain and the host name before it asks.
class VORN_SYS_API CertHandler : public Engine::Net::CertificateHandler {
public:
    bool ValidateCertificate(const std::vector<unsigned char>& certificateData) override;
};

}  // namespace Corvalo::Network

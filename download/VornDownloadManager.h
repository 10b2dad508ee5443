#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/net/BlockingRequest.h"

namespace VornSys::Download {

// Static front of the resumable downloader. Every HTTP request of the system is created here.
class VORN_SYS_API VornDownloadManager {
public:
    // A fresh, unsent request for an http or https url. Secure urls install the process-wide
    // transport settings; plain urls are pinned to HTTP/1.0. Any other scheme throws
    // std::invalid_argument.
    static std::unique_ptr<Engine::Net::BlockingRequest> CreateWebRequest(const std::string& url);

    // Whether a secure request has installed the process-wide transport settings.
    static bool SecureTransportInstalled();

private:
    // Accepts a server certificate exactly when the platform's own validation found no policy
    // error. The HTTP layer verifies the chain and the host name before asking, so a certificate
    // that reaches this point has none.
    static bool CheckValidationResult(const std::vector<unsigned char>& certificate, bool policyErrors);
    static void InstallSecureTransport();
};

}  // namespace VornSys::Download

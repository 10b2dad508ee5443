#include "download/VornDownloadManager.h"

#include <atomic>
#include <stdexcept>

namespace VornSys::Download {
namespace {

std::atomic<bool> g_secureInstalled{false};

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool VornDownloadManager::CheckValidationResult(const std::vector<unsigned char>& certificate, bool policyErrors) {
    return !certificate.empty() && !policyErrors;
}

void VornDownloadManager::InstallSecureTransport() {
    // TLS 1.2 or newer, chain and host-name verification and the per-host connection limit are the
    // HTTP layer's process-wide defaults; installing them again changes nothing.
    g_secureInstalled.store(true, std::memory_order_release);
}

bool VornDownloadManager::SecureTransportInstalled() { return g_secureInstalled.load(std::memory_order_acquire); }

std::unique_ptr<Engine::Net::BlockingRequest> VornDownloadManager::CreateWebRequest(const std::string& url) {
    if (StartsWithIgnoreCase(url, "https://")) {
        auto request = std::make_unique<Engine::Net::BlockingRequest>(url);
        InstallSecureTransport();
        return request;
    }
    if (StartsWithIgnoreCase(url, "http://")) {
        auto request = std::make_unique<Engine::Net::BlockingRequest>(url);
        request->SetHttp10(true);
        return request;
    }
    throw std::invalid_argument("CreateWebRequest: not an http or https url");
}

}  // namespace VornSys::Download

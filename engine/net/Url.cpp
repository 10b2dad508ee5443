#include "engine/net/Url.h"

#include <cstddef>

namespace Engine::Net {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

// `prefix` is lower case.
bool StartsWithLower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

HttpScheme HttpSchemeOf(std::string_view url) {
    if (StartsWithLower(url, kHttps)) return HttpScheme::Https;
    if (StartsWithLower(url, kHttp)) return HttpScheme::Http;
    return HttpScheme::None;
}

bool IsHttpUrl(std::string_view url) {
    switch (HttpSchemeOf(url)) {
        case HttpScheme::Http: return url.size() > kHttp.size();
        case HttpScheme::Https: return url.size() > kHttps.size();
        case HttpScheme::None: break;
    }
    return false;
}

}  // namespace Engine::Net

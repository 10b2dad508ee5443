#include "engine/net/Url.h"

#include "engine/core/AsciiCase.h"

namespace Engine::Net {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

}  // namespace

HttpScheme HttpSchemeOf(std::string_view url) {
    if (StartsWithIgnoreCase(url, kHttps)) return HttpScheme::Https;
    if (StartsWithIgnoreCase(url, kHttp)) return HttpScheme::Http;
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

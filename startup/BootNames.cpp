#include "startup/BootNames.h"

#include <vector>

#include "engine/assets/SafeName.h"

namespace Corvalo {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<ManifestNameParts> SplitManifestName(std::string_view manifestFileName) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = manifestFileName.find('_', start);
        parts.push_back(manifestFileName.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos || parts.size() == 3) break;
        start = cut + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    if (!Engine::Assets::IsSafePackageName(parts[1]) || !Engine::Assets::IsSafeVersion(parts[2])) return std::nullopt;
    return ManifestNameParts{std::string(parts[1]), std::string(parts[2])};
}

bool IsNetworkServerPath(std::string_view serverPath) {
    return (StartsWithNoCase(serverPath, "http://") && serverPath.size() > 7) ||
           (StartsWithNoCase(serverPath, "https://") && serverPath.size() > 8);
}

}  // namespace Corvalo

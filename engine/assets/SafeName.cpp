#include "engine/assets/SafeName.h"

namespace Engine::Assets {
namespace {
bool SafeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}
}  // namespace

bool IsSafeComponent(std::string_view name) {
    if (name.empty() || name.size() > kMaxComponentLength || name == "." || name == "..") return false;
    for (char c : name)
        if (!SafeChar(c)) return false;
    return true;
}

bool IsSafeAddress(std::string_view address) {
    if (address.empty() || address.size() > kMaxAddressLength) return false;
    size_t start = 0;
    while (true) {
        size_t slash = address.find('/', start);
        std::string_view part = address.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                       : slash - start);
        if (!IsSafeComponent(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool IsSafePackageName(std::string_view name) {
    return IsSafeComponent(name) && name.find('_') == std::string_view::npos;
}

bool IsSafeVersion(std::string_view version) { return IsSafePackageName(version); }

bool IsSafeTag(std::string_view tag) {
    return tag.size() <= kMaxTagLength && IsSafeComponent(tag) && tag.find('.') == std::string_view::npos;
}

}  // namespace Engine::Assets

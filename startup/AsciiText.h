#pragma once
// Internal to startup: invariant ASCII case folding for header values and table keys.
#include <string>

namespace Corvalo {

// A..Z become a..z; every other byte, UTF-8 included, stays as it is, whatever the locale.
inline std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace Corvalo

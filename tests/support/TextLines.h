#pragma once
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace VornTest {

// Length in bytes of the longest LF-ended line of `text`.
inline std::size_t LongestLine(std::string_view text) {
    std::size_t longest = 0;
    while (!text.empty()) {
        std::size_t nl = std::min(text.find('\n'), text.size());
        longest = std::max(longest, nl);
        text.remove_prefix(std::min(nl + 1, text.size()));
    }
    return longest;
}

}  // namespace VornTest

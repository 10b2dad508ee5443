/*
 * Consumes the text from the front, number by number with the delimiter that follows, and stops at
 * the first mismatch. Outputs read before a mismatch stay written, so they count only when the
 * result is true.
 */
#include "download/ContentRange.h"

#include <charconv>
#include <system_error>

namespace VornSys::Download::Detail {

bool ParseContentRange(std::string_view text, std::int64_t& first, std::int64_t& last, std::int64_t& total) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.substr(0, 6) != "bytes ") return false;
    text.remove_prefix(6);
    auto number = [&](std::int64_t& out, char end) {
        const char* b = text.data();
        const char* e = text.data() + text.size();
        auto r = std::from_chars(b, e, out);
        // from_chars reports overflow through ec but accepts a minus sign, hence the separate
        // test.
        if (r.ec != std::errc() || out < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(r.ptr - b));
        if (end == 0) {
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
            return text.empty();
        }
        if (text.empty() || text.front() != end) return false;
        text.remove_prefix(1);
        return true;
    };
    return number(first, '-') && number(last, '/') && number(total, 0);
}

}  // namespace VornSys::Download::Detail

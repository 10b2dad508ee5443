// HTTP response heads as a server may send them, line by line as curl hands them over, and the
// Content-Range answer that a part transfer checks against the range it asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "download/ContentRange.h"
#include "engine/net/CurlCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool followRedirects = (data[0] & 1) != 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    Engine::Net::Detail::ResponseHead head;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        head.Feed(line, followRedirects);
    }
    if (head.status < 0 || head.status > 999) __builtin_trap();  // three digits at most
    if (head.complete && head.statusLine.empty()) __builtin_trap();

    std::int64_t first = 0, last = 0, total = 0;
    if (auto range = head.Find("Content-Range")) {
        if (VornSys::Download::Detail::ParseContentRange(*range, first, last, total)) {
            if (first < 0 || last < 0 || total < 0) __builtin_trap();
            // The canonical form of what was read reads back the same.
            const std::string again =
                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total);
            std::int64_t a = -1, b = -1, c = -1;
            if (!VornSys::Download::Detail::ParseContentRange(again, a, b, c) || a != first || b != last || c != total)
                __builtin_trap();
        }
    }
    return 0;
}

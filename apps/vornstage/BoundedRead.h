#pragma once
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>

namespace VornStage {

// What reading an outside file at most `maxBytes` long came to; callers word the message, so
// that each names its own option.
enum class ReadResult { Ok, Folder, Unreadable, TooLarge };

// Reads `in` to its end or one byte past `maxBytes`, whichever comes first: a stream without an
// end (a pipe, /dev/zero) stops there.
inline ReadResult ReadBounded(std::istream& in, std::size_t maxBytes, std::string& text) {
    text.clear();
    char buffer[65536];
    while (text.size() <= maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - text.size());
        in.read(buffer, static_cast<std::streamsize>(want));
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    if (in.bad()) return ReadResult::Unreadable;
    return text.size() > maxBytes ? ReadResult::TooLarge : ReadResult::Ok;
}

inline ReadResult ReadBounded(const std::string& path, std::size_t maxBytes, std::string& text) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return ReadResult::Folder;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::Unreadable;
    return ReadBounded(in, maxBytes, text);
}

}  // namespace VornStage

#include "framework/StreamTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/core/AtomicFile.h"
#include "engine/core/Errno.h"
#include "engine/core/Log.h"
#include "engine/core/UniqueFd.h"
#include "engine/core/WipeOnExit.h"
#include "framework/TextDecoding.h"
#include "framework/TextForm.h"

namespace VornSys::Tools {
namespace fs = std::filesystem;

namespace {

using Engine::ThrowErrno;
using Fd = Engine::UniqueFd;

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}


// At most `limit` bytes from the start of the file. The read buffer is wiped: the bytes may be a
// plain module image.
std::vector<std::uint8_t> ReadAll(const std::string& path, std::size_t limit = SIZE_MAX) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) ThrowErrno(errno, "cannot open " + path);
    std::vector<std::uint8_t> out;
    struct stat st {};
    if (::fstat(file.get(), &st) == 0 && st.st_size > 0)
        out.reserve(std::min(limit, static_cast<std::size_t>(st.st_size)));
    std::array<std::uint8_t, 65536> buf;
    Engine::WipeOnExit wipe(buf);
    while (out.size() < limit) {
        ssize_t n = ::read(file.get(), buf.data(), std::min(buf.size(), limit - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot read " + path);
        }
        if (n == 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int B64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void StreamTools::WriteFile(const std::string& path, std::string_view text) {
    Engine::WriteFileAtomically(path, text.data(), text.size());
}

std::string StreamTools::ReadFile(const std::string& path) {
    if (!IsFile(path)) return std::string();
    return TextDecoding::DecodeText(ReadAll(path));
}

bool StreamTools::WriteBytesLogged(const std::string& path, std::span<const std::uint8_t> bytes) {
    try {
        Engine::WriteFileAtomically(path, bytes.data(), bytes.size());
        return true;
    } catch (...) {
        LogCurrentException();
        return false;
    }
}

bool StreamTools::WriteByteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return WriteBytesLogged(path, bytes);
}

bool StreamTools::WriteByteFile(const std::string& path, std::string_view text) {
    return WriteBytesLogged(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> StreamTools::ReadByteFile(const std::string& path) {
    if (!IsFile(path)) return std::nullopt;
    return ReadAll(path);
}

std::optional<std::vector<std::uint8_t>> StreamTools::ReadByteFile(const std::string& path, std::size_t maxBytes) {
    if (!IsFile(path)) return std::nullopt;
    return ReadAll(path, maxBytes);
}

std::string StreamTools::ToBase64(std::string_view text) {
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])); };
    for (; i + 2 < text.size(); i += 3) {
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out.push_back(kB64[v >> 18]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(kB64[(v >> 6) & 63]);
        out.push_back(kB64[v & 63]);
    }
    std::size_t rest = text.size() - i;
    if (rest == 1) {
        std::uint32_t v = byte(i) << 16;
        out.push_back(kB64[v >> 18]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
        out.push_back(kB64[v >> 18]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(kB64[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> StreamTools::FromBase64(std::string_view base64) {
    std::string chars;
    chars.reserve(base64.size());
    for (char c : base64)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') chars.push_back(c);
    if (chars.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (!chars.empty() && chars.back() == '=') ++pad;
    if (chars.size() >= 2 && chars[chars.size() - 2] == '=') ++pad;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(chars.size() / 4 * 3);
    for (std::size_t i = 0; i < chars.size(); i += 4) {
        bool last = i + 4 == chars.size();
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = chars[i + k];
            int d;
            if (c == '=') {
                if (!last || k < 4 - pad) return std::nullopt;
                d = 0;
            } else {
                d = B64Value(c);
                if (d < 0) return std::nullopt;
            }
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (!last || pad < 2) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        if (!last || pad < 1) bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return TextDecoding::CleanUtf8(bytes.data(), bytes.size());
}

bool StreamTools::IsBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

void StreamTools::LogCurrentException(std::string_view prefix) {
    std::string line(prefix);
    line += Base::ExceptionText(std::current_exception());
    Engine::Log::Error(line);
}

void StreamTools::LogDeserializeError(std::string_view text) {
    LogDeserializeError(text, Base::ExceptionText(std::current_exception()));
}

void StreamTools::LogDeserializeError(std::string_view text, std::string_view error) {
    std::string line = "DeserializeObject Error! ";
    line += text;
    line += ", ";
    line += error;
    Engine::Log::Error(line);
}

}  // namespace VornSys::Tools

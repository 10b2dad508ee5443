#include "framework/Crc32Helper.h"

#include <libdeflate.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <system_error>

namespace VornSys::Tools {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr char kHex[] = "0123456789abcdef";

std::string Hex8(std::uint32_t v) {
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = kHex[v & 0xF];
        v >>= 4;
    }
    return s;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::uint32_t CrcOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    return Crc32Helper::Compute(in);
}

}  // namespace

std::uint32_t Crc32Helper::Compute(std::span<const std::uint8_t> bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

std::uint32_t Crc32Helper::Compute(std::istream& stream) {
    // A stream that failed to open or failed before has no bytes to stand for: an error, left in
    // the stream's state for the caller to see too.
    if (!stream) throw std::ios_base::failure("stream is not readable");
    std::unique_ptr<char[]> buf(new char[kChunk]);
    std::uint32_t crc = 0;
    while (stream) {
        stream.read(buf.get(), static_cast<std::streamsize>(kChunk));
        std::streamsize n = stream.gcount();
        if (n > 0) crc = libdeflate_crc32(crc, buf.get(), static_cast<std::size_t>(n));
    }
    // Only a stop at the end is a checksum; anything else is a read error, and its state stays.
    if (stream.bad() || !stream.eof()) throw std::ios_base::failure("read error");
    // The short read at the end set failbit with eofbit: leave the stream usable, at its end.
    stream.clear(stream.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    return crc;
}

std::string Crc32Helper::CalcHash(const std::string& filePath) {
    if (!FileExists(filePath)) return std::string();
    return Hex8(CrcOfFile(filePath));
}

std::string Crc32Helper::CalcHash(std::istream& stream) { return Hex8(Compute(stream)); }

std::string Crc32Helper::HashText(std::uint32_t crc) { return Hex8(crc); }

std::string Crc32Helper::CalcHash(std::span<const std::uint8_t> bytes) {
    std::string s = Hex8(Compute(bytes));
    std::size_t first = s.find_first_not_of('0');
    if (first == std::string::npos || first > 6) first = 6;
    return s.substr(first);
}

std::uint32_t Crc32Helper::CalcHashUInt(std::istream& stream) { return __builtin_bswap32(Compute(stream)); }

bool Crc32Helper::CheckHash(const std::string& filePath, std::string_view expected) {
    if (expected.empty()) return false;
    return CalcHash(filePath) == expected;
}

bool Crc32Helper::CheckHash(std::istream& stream, std::string_view expected) {
    if (expected.empty()) return false;
    return CalcHash(stream) == expected;
}

bool Crc32Helper::CheckHash(std::span<const std::uint8_t> bytes, std::string_view expected) {
    if (expected.empty()) return false;
    std::string full = Hex8(Compute(bytes));
    if (full == expected) return true;
    return CalcHash(bytes) == expected;
}

}  // namespace VornSys::Tools

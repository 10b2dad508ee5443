#pragma once
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace VornSys::Tools {

// Standard CRC-32 (IEEE 802.3, reflected 0xEDB88320, as zlib and PNG) in the text and number
// forms that manifests and download requests use. No shared state: safe from any thread.
class VORN_SYS_API Crc32Helper {
public:
    Crc32Helper() = default;

    // 8 lower-case hex digits of the whole file; the empty text when the file does not exist.
    // Read errors throw.
    static std::string CalcHash(const std::string& filePath);
    // 8 lower-case hex digits of the stream from its current position to its end; the stream is
    // neither rewound nor closed. Read errors throw, as does a stream that is already failed
    // (one that could not be opened), whose state is left as it is.
    static std::string CalcHash(std::istream& stream);
    // The checksum value in lower-case hex with at least two digits, not filled up to eight
    // (0x5 gives "05", 0xabcd gives "abcd").
    static std::string CalcHash(std::span<const std::uint8_t> bytes);

    // A checksum value as the file and stream forms give it: 8 lower-case hex digits.
    static std::string HashText(std::uint32_t crc);

    // The checksum with its byte order reversed (digest bytes read least significant first).
    static std::uint32_t CalcHashUInt(std::istream& stream);

    // False for an empty expected text; otherwise an exact, case-sensitive comparison with
    // CalcHash. A missing file gives false.
    static bool CheckHash(const std::string& filePath, std::string_view expected);
    static bool CheckHash(std::istream& stream, std::string_view expected);
    // Accepts the short form that CalcHash gives for bytes and the 8-digit form that the file
    // and stream forms give, so a checksum from a manifest matches the same bytes in memory.
    static bool CheckHash(std::span<const std::uint8_t> bytes, std::string_view expected);

    // The plain checksum value (not byte-swapped).
    static std::uint32_t Compute(std::span<const std::uint8_t> bytes);
    static std::uint32_t Compute(std::istream& stream);
};

}  // namespace VornSys::Tools

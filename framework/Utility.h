#pragma once
#include <cstdint>
#include <istream>
#include <string>

#include "engine/core/Export.h"

namespace Corvalo {

class VORN_SYS_API Utility {
public:
    Utility() = delete;

    // "0 B" for 0 or less; otherwise the count in the largest of GB, MB, KB, B not above it,
    // with at most two decimals (rounded half away from zero, trailing zeros dropped) and a
    // "." decimal point whatever the locale: 1536 gives "1.5 KB".
    static std::string FormatBytes(std::int64_t bytes);

    // Crc32Helper::CalcHashUInt of the stream (byte-swapped checksum).
    static std::uint32_t ComputeCRC32(std::istream& stream);
    // 0 when the file does not exist; else the byte-swapped checksum of the whole file.
    static std::uint32_t ComputeCRC32(const std::string& fileName);

private:
    static const double byteUnits[4];
    static const char* const byteUnitsNames[4];
};

}  // namespace Corvalo

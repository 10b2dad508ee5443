#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Export.h"

namespace Engine::Modules {

// Result codes of a metadata load; 0 is success, the others are reported as numbers.
enum class MetadataCode : int {
    Ok = 0,
    BadFormat = 1,           // wrong magic, truncated, trailing bytes or a malformed name
    UnsupportedVersion = 2,  // format version this engine does not read
    MissingSymbol = 3,       // a required symbol is not exported by the engine or system library
    InvalidMode = 4,
};

// 0 consistent, 1 superset. Both check the same way: the running libraries must export every
// symbol the image requires (they may export more).
enum class MetadataMode : int { Consistent = 0, SuperSet = 1 };

struct MetadataResult {
    MetadataCode code = MetadataCode::Ok;
    std::string message;
    bool Ok() const { return code == MetadataCode::Ok; }
};

// The engine ABI a module needs. Little-endian layout:
//   0  4 bytes  magic "VMDI"
//   4  u16      format version (1)
//   6  u16      zero
//   8  u32      symbol count
//  12  per symbol: u16 length (1..65535), that many bytes (no NUL)
// and nothing after the last symbol.
class VORN_ENGINE_API MetadataImage {
public:
    static constexpr uint16_t kFormatVersion = 1;

    // Checks the image against the running libvornengine and libvornsys.
    static MetadataResult Load(std::span<const uint8_t> image, MetadataMode mode);
    static MetadataResult Load(std::span<const uint8_t> image, int mode);

    // Throws std::invalid_argument for a name that cannot be stored.
    static std::vector<uint8_t> Write(const std::vector<std::string>& requiredSymbols,
                                      uint16_t formatVersion = kFormatVersion);

    // Parses without checking symbols; BadFormat or UnsupportedVersion on failure.
    static MetadataResult Parse(std::span<const uint8_t> image, std::vector<std::string>& requiredSymbols);
};

}  // namespace Engine::Modules

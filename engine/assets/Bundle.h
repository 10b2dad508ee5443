#pragma once
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Manifest.h"
#include "engine/core/Errors.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

struct BundleEntry {
    std::string address;  // safe address, unique in the bundle
    EntryKind kind = EntryKind::RawFile;
    std::vector<uint8_t> bytes;  // raw bytes, asset record JSON or scene JSON
    bool operator==(const BundleEntry&) const = default;
};

// Where an entry's data lies in its bundle file.
struct BundleIndexEntry {
    std::string address;
    EntryKind kind = EntryKind::RawFile;
    uint64_t offset = 0;  // from the start of the file
    uint64_t length = 0;
    bool operator==(const BundleIndexEntry&) const = default;
};

// Bundle file, little-endian. The header is exactly kDataOffset bytes, so the entries start at
// the offset the package's decryption hook reports for every bundle:
//   0   8 bytes  magic "VORNBNDL"
//   8   u32      format version (1)
//   12  u32      entry count
//   16  u64      byte count of the entries (the file's size minus 32)
//   24  8 bytes  zero
//   32  per entry: u8 kind, u16 address length, address bytes, u64 data length, data bytes
// and nothing after the last entry.
class VORN_ENGINE_API BundleFormat {
public:
    static constexpr uint64_t kDataOffset = 32;
    static constexpr uint32_t kFormatVersion = 1;
    static constexpr uint32_t kMaxEntries = 1u << 20;

    // Throws std::invalid_argument for an unsafe or duplicate address or too many entries.
    static std::vector<uint8_t> Write(const std::vector<BundleEntry>& entries);
    // The entries; a failure with the reason for a damaged or hostile file.
    static Result<std::vector<BundleEntry>> Read(std::span<const uint8_t> bytes);
    // The entries of the `size` bytes of a bundle file that `in` holds from its current position,
    // with every check of Read and the same reasons, without reading their data (it is skipped
    // by seeking). A failure also when the stream cannot be read or sought.
    static Result<std::vector<BundleIndexEntry>> Index(std::istream& in, uint64_t size);
};

}  // namespace Engine::Assets

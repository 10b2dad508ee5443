#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

// What an address holds inside a bundle.
enum class EntryKind : uint8_t { RawFile = 0, Asset = 1, Scene = 2 };
VORN_ENGINE_API const char* EntryKindName(EntryKind kind);

struct ManifestAsset {
    std::string address;     // safe address, unique in the manifest
    EntryKind kind = EntryKind::RawFile;
    uint32_t bundle = 0;     // index into PackageManifest::bundles
    bool operator==(const ManifestAsset&) const = default;
};

struct ManifestBundle {
    std::string name;        // one safe path component: the bundle's file name, unique
    uint64_t size = 0;
    std::string crc;         // CRC-32 of the bundle file, 8 lower-case hex digits
    std::array<uint8_t, 32> sha256{};
    std::vector<std::string> tags;  // safe tags, e.g. "buildin"
    bool operator==(const ManifestBundle&) const = default;
};

struct VORN_ENGINE_API PackageManifest {
    std::string formatVersion = "1.4.0";
    bool addressable = true;
    uint32_t nameStyle = 0;  // bundle names are stored as written
    std::string packageName;
    std::string packageVersion;
    std::vector<std::string> BundleNameList;
    std::vector<std::string> DependBundleNameList;
    std::vector<ManifestAsset> assets;
    std::vector<ManifestBundle> bundles;
    std::vector<std::string> AssemblyAddresses;        // encrypted modules, in load order
    std::vector<std::string> DependAssemblyAddresses;

    const ManifestAsset* FindAsset(std::string_view address) const;
    bool operator==(const PackageManifest&) const = default;
};

// Binary manifest, little-endian; a text is u16 byte length + UTF-8 bytes, a text array is
// u16 count + texts.
//   u32     file sign 0x464E4D56 ("VMNF")
//   text    format version "1.4.0"
//   u8      addressable flag (0 or 1)
//   u32     name style (0)
//   text    package name            (safe package name)
//   text    package version         (safe version)
//   texts   BundleNameList          (bundle names)
//   texts   DependBundleNameList    (bundle names)
//   u32     asset count, then per asset: text address, u8 kind, u32 bundle index
//   u32     bundle count, then per bundle: text name, u64 size, text crc (8 hex), 32 bytes SHA-256,
//           texts tags
//   texts   AssemblyAddresses       (addresses)
//   texts   DependAssemblyAddresses (addresses)
// and nothing after. Readers refuse anything else: unknown sign or format version, counts over
// the limits or larger than the remaining bytes could hold, unsafe names, duplicates, bundle
// indices out of range, trailing bytes.
class VORN_ENGINE_API ManifestFormat {
public:
    static constexpr uint32_t kFileSign = 0x464E4D56;
    static constexpr const char* kFormatVersion = "1.4.0";
    static constexpr uint32_t kMaxAssets = 1u << 20;
    static constexpr uint32_t kMaxBundles = 65535;
    static constexpr uint32_t kMaxTags = 64;
    static constexpr size_t kMaxNameList = 65535;

    // Throws std::invalid_argument for a manifest that breaks the rules above.
    static std::vector<uint8_t> Write(const PackageManifest& manifest);
    // The manifest; a failure with the reason for anything the rules above refuse.
    static Result<PackageManifest> Read(std::span<const uint8_t> bytes);
    // The checks Read makes on a parsed manifest; a failure with the reason when it is not sound.
    static Result<void> Validate(const PackageManifest& manifest);
};

}  // namespace Engine::Assets

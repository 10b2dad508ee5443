#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

struct ManifestBundle;

using Sha256Digest = std::array<uint8_t, 32>;

// CRC-32 (IEEE 802.3) as 8 lower-case hex digits, the form manifests and version records use.
VORN_ENGINE_API std::string Crc32Text(std::span<const uint8_t> bytes);
VORN_ENGINE_API std::string Crc32Text(uint32_t crc);
VORN_ENGINE_API Sha256Digest Sha256(std::span<const uint8_t> bytes);
VORN_ENGINE_API std::string HexText(std::span<const uint8_t> bytes);

// Size, CRC-32 text and SHA-256 of a whole file, read in blocks; nullopt when it cannot be read.
struct FileDigest {
    uint64_t size = 0;
    std::string crc;
    Sha256Digest sha256{};
};
VORN_ENGINE_API std::optional<FileDigest> DigestFile(const std::filesystem::path& path);
// The same of what a stream holds from its position to its end.
VORN_ENGINE_API std::optional<FileDigest> DigestStream(std::istream& in);

// Checks bytes (or a file) against the manifest's entry: size, then CRC-32, then SHA-256.
// A failure says what differs (or that the file cannot be read).
VORN_ENGINE_API Result<void> CheckBundle(std::span<const uint8_t> bytes, const ManifestBundle& expected);
VORN_ENGINE_API Result<void> CheckBundleFile(const std::filesystem::path& path, const ManifestBundle& expected);
// The check of CheckBundle on a digest of the bytes.
VORN_ENGINE_API Result<void> CheckBundleDigest(const FileDigest& digest, const ManifestBundle& expected);

}  // namespace Engine::Assets

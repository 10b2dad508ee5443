#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Manifest.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

// File names of a package tree. Server tree: these files side by side in one folder (the server
// path). Built-in tree: the same files under <built-in path>/BuildinFiles/<package>/, with a
// version record for the version "buildin".
//   <package>_<version>.version      version record (JSON) of a package version
//   <package>_<crc>.manifest         binary manifest; <crc> is the record's `crc`
//   <package>_<crc>.manifest.sig     its Ed25519 signature (64 bytes)
//   <bundle name>                    bundles, named as in the manifest
// Each function throws std::invalid_argument for a name that is not safe.
class VORN_ENGINE_API PackageTree {
public:
    static constexpr std::string_view kBuildinVersion = "buildin";
    static constexpr std::string_view kBuildinFolder = "BuildinFiles";

    static std::string VersionRecordFileName(std::string_view package, std::string_view version);
    static std::string ManifestFileName(std::string_view package, std::string_view crc);
    static std::string SignatureFileName(std::string_view package, std::string_view crc);
    static std::filesystem::path BuiltinFolder(const std::filesystem::path& builtinRoot, std::string_view package);

    // Everything one package version needs in a tree.
    struct Contents {
        std::string package;
        std::vector<std::string> versions;  // a record is written for each of these names
        std::vector<uint8_t> manifest;
        std::vector<uint8_t> signature;
        std::map<std::string, std::vector<uint8_t>> bundles;  // bundle name -> file bytes
    };
    // Writes bundles first and the version records last, each by temporary file and rename, so a
    // reader that finds a record finds everything it names. Throws on failure.
    static void Write(const std::filesystem::path& folder, const Contents& contents);

    struct VerifyReport {
        std::vector<std::string> problems;  // empty when the tree is sound
        PackageManifest manifest;
        bool Ok() const { return problems.empty(); }
    };
    // Checks the version record of `version`, the manifest it names (size, CRC-32, signature under
    // `publicKey`, format, package name), every bundle (size, CRC-32, SHA-256, format) and that
    // each bundle holds exactly the addresses and kinds the manifest assigns to it.
    static VerifyReport Verify(const std::filesystem::path& folder, std::string_view package,
                               std::string_view version, std::string_view publicKey);
};

// Writes `bytes` to a sibling temporary file, flushes it and renames it over `path`; the target
// is never seen half-written. Throws std::runtime_error on failure (the temporary is removed).
// `mode` is the new file's permission bits (before the umask).
VORN_ENGINE_API void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                     unsigned mode = 0644);
VORN_ENGINE_API void WriteFileAtomic(const std::filesystem::path& path, std::string_view text, unsigned mode = 0644);

// Reads a whole regular file of at most `maxSize` bytes; false when missing, larger or unreadable.
VORN_ENGINE_API bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& out,
                                   uint64_t maxSize = UINT64_MAX);

}  // namespace Engine::Assets

#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

// The version record of one package version, a JSON object with the keys in this order:
//   {"crc":"1a2b3c4d","size":1234,"version":1}
// `crc`: the CRC-32 text of the manifest, which is also the name the manifest is stored under
// (a safe version text); `size`: the manifest's byte count; `version`: the manifest format's
// number (kManifestRecordVersion).
struct VORN_ENGINE_API PackageVersionRecord {
    static constexpr int32_t kManifestRecordVersion = 1;
    static constexpr size_t kMaxTextSize = 64 * 1024;

    std::string crc;
    int64_t size = 0;
    int32_t version = kManifestRecordVersion;

    std::string ToJson() const;
    // A failure with the reason for text that is not such a record, or names an unsafe `crc`,
    // a negative size or a version outside 32 bits.
    static Result<PackageVersionRecord> Parse(std::string_view text);
    bool operator==(const PackageVersionRecord&) const = default;
};

}  // namespace Engine::Assets

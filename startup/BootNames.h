#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace Corvalo {

struct ManifestNameParts {
    std::string packageName;
    std::string packageVersion;
};

// The package name (second part) and version (third part) of a manifest name split at "_";
// parts beyond the third are ignored. Nullopt for fewer than three parts, or when either part is
// not a safe package name / version: both become paths, preference keys and file names.
VORN_SYS_API std::optional<ManifestNameParts> SplitManifestName(std::string_view manifestFileName);

// Whether a resource server path may be contacted at all: only http:// and https:// addresses
// (the local road's "local" never reaches the network).
VORN_SYS_API bool IsNetworkServerPath(std::string_view serverPath);

}  // namespace Corvalo

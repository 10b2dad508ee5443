#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Export.h"
#include "startup/SceneVersion.h"

namespace Corvalo {

// Configuration shared by the boot and the loaded logic. Main thread only.
class VORN_SYS_API GlobalGameConfig {
public:
    GlobalGameConfig() = delete;

    // Resource server path in use; set by the boot.
    static std::string ServerPath;
    static std::string CrashReportAppID;
    // Base address of the version server, ending in "/"; the host replaces it at every boot.
    static std::string RequestServerPath;
    // Path of the version query, appended to RequestServerPath without a separator.
    static std::string GetServerUpdate;
    // Singer alias (lower case) to singer id, one entry per alias, in id order.
    static std::vector<std::pair<std::string, std::string>> SingerNameToID;
    // The version server's scene versions; null until a version query succeeds.
    static std::optional<std::vector<SceneVersion>> SceneVersions;
    static std::optional<std::string> CharacterConfig;
    static std::int32_t CharacterGender;

    // The resource CDN base of the environment RequestServerPath belongs to: test, development
    // or production, in that order of precedence.
    static std::string FallbackResourceServerPath();

    // The singer id of an alias (any case); a name that is no alias comes back unchanged, null
    // or empty as the empty text.
    static std::string GetRoleID(const std::optional<std::string>& roleid);
};

}  // namespace Corvalo

#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Export.h"

// The stage's scene kinds as the host numbers them.
enum class SceneType : std::int32_t { MainScene = 0, LiveShowScene = 1, CustomAvatarScene = 2 };

namespace Corvalo {

// Result codes the stage reports to the host; sent as their integer values.
enum class AppErrorCode : std::int32_t {
    Success = -1,
    UnknowError = 0,
    SamplerNotExist = 300,
    JuvoFilePathNull = 301,
    JuvoFileNotExist = 302,
    LoopPointNotExist = 303,
    JuvoFileParseFaile = 304,
    InitAudioFaile = 305,
    LoadSoundFaile = 306,
    ServerError = 404,
    SamplerError = 405,
};

// Member names as log lines show them; a value that names no member gives its number.
VORN_SYS_API std::string ToString(AppErrorCode code);

}  // namespace Corvalo

VORN_SYS_API std::string ToString(SceneType scene);

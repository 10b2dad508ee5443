/*
 * Turns result codes and scene kinds into text through one switch per enum, with the member names
 * spelled as the enum spells them. Neither switch has a default branch, so a compiler can warn
 * when a new member lacks its case.
 */
#include "bridge/AppErrorCode.h"

namespace Corvalo {

std::string ToString(AppErrorCode code) {
    switch (code) {
        case AppErrorCode::Success: return "Success";
        case AppErrorCode::UnknowError: return "UnknowError";
        case AppErrorCode::SamplerNotExist: return "SamplerNotExist";
        case AppErrorCode::JuvoFilePathNull: return "JuvoFilePathNull";
        case AppErrorCode::JuvoFileNotExist: return "JuvoFileNotExist";
        case AppErrorCode::LoopPointNotExist: return "LoopPointNotExist";
        case AppErrorCode::JuvoFileParseFaile: return "JuvoFileParseFaile";
        case AppErrorCode::InitAudioFaile: return "InitAudioFaile";
        case AppErrorCode::LoadSoundFaile: return "LoadSoundFaile";
        case AppErrorCode::ServerError: return "ServerError";
        case AppErrorCode::SamplerError: return "SamplerError";
    }
    // Reached by a value cast from an integer that matches no case: 999 gives "999".
    return std::to_string(static_cast<std::int32_t>(code));
}

}  // namespace Corvalo

std::string ToString(SceneType scene) {
    switch (scene) {
        case SceneType::MainScene: return "MainScene";
        case SceneType::LiveShowScene: return "LiveShowScene";
        case SceneType::CustomAvatarScene: return "CustomAvatarScene";
    }
    // The same fallback: a scene value of 7 gives "7".
    return std::to_string(static_cast<std::int32_t>(scene));
}

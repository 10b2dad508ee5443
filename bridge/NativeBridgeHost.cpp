// The outward side of the bridge: calls on the host's Java bridge object.
#include <array>

#include "bridge/NativeBridge.h"
#include "bridge/ParamConvert.h"
#include "engine/core/Paths.h"
#include "engine/java/Interop.h"
#include "framework/LogManager.h"

namespace Corvalo {
namespace {

namespace J = Engine::Java;
using VornSys::Base::LogManager;

}  // namespace

void NativeBridge::InitAndroid() {
    if (!jc) jc = J::FindClass(kHostClass);
    // A field still holding null leaves the handle empty, so the next call looks again.
    if (!overrideActivity) overrideActivity = J::GetStaticObjectField(jc, "INSTANCE");
}

void NativeBridge::EnsureHost() {
    if (!overrideActivity) InitAndroid();
}

void NativeBridge::OnUnityLoadComplete(AppErrorCode code) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unityLoadComplete", static_cast<std::int32_t>(code));
}

void NativeBridge::OnUnityUpdateError(AppErrorCode code, const std::string& url, const std::string& errorInfo) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unityUpdateError", static_cast<std::int32_t>(code), url, errorInfo);
    LogManager::LogError("OnUnityUpdateError: ", ToString(code), "  ", url, "  ", errorInfo);
}

std::vector<std::string> NativeBridge::GetAppInfo() {
    InitAndroid();
    const std::optional<std::string> reply = J::CallText(overrideActivity, "unityGetAppInfo");
    std::vector<std::string> info;
    // A null reply decodes as the empty text does: a reader's error and no list.
    auto items = DeserializeParams(reply ? std::string_view(*reply) : std::string_view());
    if (!items || items->size() < 5) return info;
    for (std::size_t i = 0; i < 5; ++i) info.push_back(ParamConvert::Text((*items)[i]));
    return info;
}

std::string NativeBridge::GetCharacterConfigPath() {
    EnsureHost();
    const std::optional<std::string> reply = J::CallText(overrideActivity, "unityGetCharacterConfigPath");
    if (reply && !reply->empty()) return *reply;
    LogManager::LogError("GetCharacterConfigPath Error: ", reply ? *reply : std::string());
    return Engine::Paths::PersistentDataPath() + "/CustomAvatarData.json";
}

void NativeBridge::OnUnitySwitchSceneComplete(SceneType sceneIndex, AppErrorCode errCode) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unitySwitchSceneComplete", static_cast<std::int32_t>(sceneIndex),
                static_cast<std::int32_t>(errCode));
    LogManager::Log("unitySwitchSceneComplete: ", ::ToString(sceneIndex), "  ,errCode: ", ToString(errCode));
}

void NativeBridge::UpdateProgress(float progress, const std::string& info) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unityResourcesUpdate", progress, info);
}

void NativeBridge::OnUnitySetStageInfo(const std::string& stageInfo, const std::string& stageName) {
    LogManager::Log("OnUnitySetStageInfo: ", stageInfo.empty() ? std::string(" Null") : stageInfo);
    EnsureHost();
    J::CallVoid(overrideActivity, "unitySetStageInfo", stageInfo, stageName);
}

void NativeBridge::OnUnitySetQualitySettings(std::int32_t qualityLevel, bool enableTaa, bool highRefreshRate) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unitySetQualitySettings", qualityLevel, enableTaa, highRefreshRate);
    LogManager::Log("unitySetQualitySettings: qualityLevel", qualityLevel, "  ,enableTaa: ", enableTaa,
                    "  ,highRefreshRate: ", highRefreshRate);
}

void NativeBridge::GetCharacterIcon(const std::string& characterID) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unityGetModelIcon", characterID);
}

void NativeBridge::SetCurrentSceneType(std::int32_t sceneIndex) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unitySetCurrentSceneType", sceneIndex);
}

void NativeBridge::CharacterCustomizationComplete(const std::string& configPath, const std::string& photoPath) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unityCharacterCustomizationComplete", configPath, photoPath);
}

void NativeBridge::UnitySetCustomCharacterBtnActive(bool show) {
    EnsureHost();
    J::CallVoid(overrideActivity, "unitySetCustomCharacterBtnActive", show);
    LogManager::Log("UnitySetCustomCharacterBtnActive: ", show);
}

bool NativeBridge::FileExists(const std::string& path) {
    EnsureHost();
    return J::CallBool(overrideActivity, "CheckAssetExist", path);
}

}  // namespace Corvalo

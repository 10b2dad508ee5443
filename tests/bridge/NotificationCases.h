#pragma once
// The thirteen host notifications and queries with the call each must make, shared by the fake
// and the JNI suites.
#include <functional>
#include <string>
#include <vector>

#include "bridge/NativeBridge.h"

namespace VornBridgeTest {

struct NotificationCase {
    const char* operation;
    std::function<void(Corvalo::NativeBridge&)> call;
    const char* method;
    const char* descriptor;
    const char* recorded;  // name(args) as both the fake and the Java stand-in record it
};

inline const std::vector<NotificationCase>& NotificationCases() {
    using Corvalo::AppErrorCode;
    using B = Corvalo::NativeBridge;
    static const std::vector<NotificationCase> cases = {
        {"OnUnityLoadComplete", [](B& b) { b.OnUnityLoadComplete(AppErrorCode::Success); }, "unityLoadComplete",
         "(I)V", "unityLoadComplete(-1)"},
        {"OnUnityUpdateError",
         [](B& b) { b.OnUnityUpdateError(AppErrorCode::ServerError, "x", "InitPackage Failed!"); }, "unityUpdateError",
         "(ILjava/lang/String;Ljava/lang/String;)V", "unityUpdateError(404, \"x\", \"InitPackage Failed!\")"},
        {"GetAppInfo", [](B& b) { b.GetAppInfo(); }, "unityGetAppInfo", "()Ljava/lang/String;", "unityGetAppInfo()"},
        {"GetCharacterConfigPath", [](B& b) { b.GetCharacterConfigPath(); }, "unityGetCharacterConfigPath",
         "()Ljava/lang/String;", "unityGetCharacterConfigPath()"},
        {"OnUnitySwitchSceneComplete",
         [](B& b) { b.OnUnitySwitchSceneComplete(SceneType::CustomAvatarScene, AppErrorCode::Success); },
         "unitySwitchSceneComplete", "(II)V", "unitySwitchSceneComplete(2, -1)"},
        {"UpdateProgress", [](B& b) { b.UpdateProgress(0.25f, "3 MB"); }, "unityResourcesUpdate",
         "(FLjava/lang/String;)V", "unityResourcesUpdate(0.25, \"3 MB\")"},
        {"OnUnitySetStageInfo", [](B& b) { b.OnUnitySetStageInfo("{\"stage\":1}", "Hall"); }, "unitySetStageInfo",
         "(Ljava/lang/String;Ljava/lang/String;)V", "unitySetStageInfo(\"{\"stage\":1}\", \"Hall\")"},
        {"OnUnitySetQualitySettings", [](B& b) { b.OnUnitySetQualitySettings(2, true, false); },
         "unitySetQualitySettings", "(IZZ)V", "unitySetQualitySettings(2, true, false)"},
        {"GetCharacterIcon", [](B& b) { b.GetCharacterIcon("c1"); }, "unityGetModelIcon", "(Ljava/lang/String;)V",
         "unityGetModelIcon(\"c1\")"},
        {"SetCurrentSceneType", [](B& b) { b.SetCurrentSceneType(1); }, "unitySetCurrentSceneType", "(I)V",
         "unitySetCurrentSceneType(1)"},
        {"CharacterCustomizationComplete", [](B& b) { b.CharacterCustomizationComplete("/cfg.json", "/photo.png"); },
         "unityCharacterCustomizationComplete", "(Ljava/lang/String;Ljava/lang/String;)V",
         "unityCharacterCustomizationComplete(\"/cfg.json\", \"/photo.png\")"},
        {"UnitySetCustomCharacterBtnActive", [](B& b) { b.UnitySetCustomCharacterBtnActive(true); },
         "unitySetCustomCharacterBtnActive", "(Z)V", "unitySetCustomCharacterBtnActive(true)"},
        {"FileExists", [](B& b) { b.FileExists("StreamingAssets/stage/a.bundle"); }, "CheckAssetExist",
         "(Ljava/lang/String;)Z", "CheckAssetExist(\"StreamingAssets/stage/a.bundle\")"},
    };
    return cases;
}

}  // namespace VornBridgeTest

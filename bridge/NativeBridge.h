#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/AppErrorCode.h"
#include "engine/core/Export.h"
#include "engine/java/Ref.h"
#include "framework/JsonRecord.h"
#include "framework/UnitySingleton.h"

namespace Corvalo {

class ParamDecoder;

// The host bridge: the host's named commands come in here (through HostMessages, addressed to
// this component's object by name, on the main thread), are decoded and raised as MessageCenter
// events; notifications and queries go out to the host's Java bridge object.
//
// Commands with an argument take the JSON text {"Params":[...]}; an absent text behaves as an
// empty one. Commands catch and log every exception, except refreshBackground,
// getQualitySettings, completeCharacterCustomization, getCurrentSceneType and startMainScene,
// which let a handler's exception through (the message delivery logs it). While the application
// has no focus the pause-gated commands return at once and changeModel is remembered, to be
// replayed when focus returns.
class VORN_SYS_API NativeBridge : public VornSys::Base::UnitySingleton<NativeBridge> {
public:
    using Text = std::optional<std::string_view>;

    // The object name the host addresses its commands to (default "NativeBridge"). The bridge
    // singleton's object takes this name when the bridge is created. Any thread.
    static std::string ObjectName();
    static void SetObjectName(std::string name);

    // The native audio decoder library (default "libjuvo-oboe.so"); takes effect at the next
    // bind. A path with an embedded NUL is refused (std::invalid_argument). Any thread.
    static std::string AudioLibraryPath();
    static void SetAudioLibraryPath(std::string path);

    NativeBridge();
    ~NativeBridge() override;

    // ---- host commands ----
    void zoomModel(Text data);
    void lockModel(Text data);
    void selectModel(Text data);
    void changeModel(Text data);
    void startCycleMotion(Text data);
    void startHelloMotion();
    void stopLipMotion();
    void startLipMotionPinyin(Text data);
    void setScreenSize(Text data);
    void refreshBackground();
    void changeBackground(Text data);
    void changeBackgroundDirect(Text data);
    void setStageInfo(Text data);
    void setStageInfoV2(Text data);
    void setModelIconPath(Text data);
    void setJuvoFile(Text data);
    void setStageType(Text data);
    void setSongName(Text data);
    void changeOrientation(Text data);
    void setSongTime(Text data);
    void showLyric(Text data);
    void changeQualitySettings(Text data);
    void freezeScreen(Text data);
    void getQualitySettings();
    void optimalQualitySettings(Text data);
    void nativeOnTouchesBegan(Text data);
    void nativeOnTouchesEnded(Text data);
    void nativeOnTouchesMoved(Text data);
    void startCharacterCustomization(Text data);
    void completeCharacterCustomization();
    void getCurrentSceneType();
    void startMainScene();

    // The 32 command names, in table order.
    static const std::vector<std::string>& CommandNames();

    // ---- notifications and queries to the host (main thread; Java errors reach the caller) ----
    void OnUnityLoadComplete(AppErrorCode code);
    void OnUnityUpdateError(AppErrorCode code, const std::string& url, const std::string& errorInfo);
    // Empty, or exactly five texts: device, version, channel, stage version, server path.
    std::vector<std::string> GetAppInfo();
    // The host's path, else the persistent data path + "/CustomAvatarData.json".
    std::string GetCharacterConfigPath();
    void OnUnitySwitchSceneComplete(SceneType sceneIndex, AppErrorCode errCode);
    void UpdateProgress(float progress, const std::string& info);
    void OnUnitySetStageInfo(const std::string& stageInfo, const std::string& stageName);
    void OnUnitySetQualitySettings(std::int32_t qualityLevel, bool enableTaa, bool highRefreshRate);
    void GetCharacterIcon(const std::string& characterID);
    void SetCurrentSceneType(std::int32_t sceneIndex);
    void CharacterCustomizationComplete(const std::string& configPath, const std::string& photoPath);
    void UnitySetCustomCharacterBtnActive(bool show);
    bool FileExists(const std::string& path);
    // Resolves the host class and its "INSTANCE" object, each once.
    void InitAndroid();

    // The native decoder's entry "jni_decode_audio", bound once (a failed bind throws
    // std::runtime_error and is tried again by the next call); its pointer is returned unchanged.
    static void* jni_decode_audio(const std::string& filePath, std::int64_t& arrayLen, std::int32_t& sampleRate,
                                  std::int32_t& channelCount);

    static constexpr const char* kHostClass = "com.pirkwell.juvo.unity.UnityJniBridge";

protected:
    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    // The decoder of the command running now; one per nesting level, since a handler may call
    // the bridge again. Decoders are kept, so the steady state allocates none.
    class DecoderScope {
    public:
        explicit DecoderScope(NativeBridge& bridge);
        ~DecoderScope();
        DecoderScope(const DecoderScope&) = delete;
        DecoderScope& operator=(const DecoderScope&) = delete;
        ParamDecoder& params;

    private:
        NativeBridge& bridge_;
    };
    // The lines of an empty text and of a failed decoding; null: silent.
    struct DataErrors {
        const char* empty;
        const char* shortList;
    };

    std::optional<std::vector<VornSys::Tools::Json>> DeserializeParams(std::string_view data);
    bool TryDeserializeParams(std::string_view data, std::size_t num, ParamDecoder& methodParams);
    // An empty text or a list shorter than min: writes the command's line, if any, and answers
    // false, which ends the command.
    bool Decode(std::string_view text, std::size_t min, ParamDecoder& params, DataErrors errors);
    ParamDecoder& AcquireDecoder();
    template <typename Convert, typename Event>
    void RaiseOneItem(Text data, const char* logName, const char* infoText, Convert convert, Event& event);
    template <typename Event>
    void RaiseTouch(Text data, const char* logName, Event& event);
    void RegisterCommands();
    void EnsureHost();

    Engine::Java::Class jc;
    Engine::Java::Object overrideActivity;
    std::optional<std::string> cachedTargetCharacterID;
    bool isUnityPause = false;
    std::vector<std::unique_ptr<ParamDecoder>> decoders_;
    std::size_t decoderDepth_ = 0;
};

}  // namespace Corvalo

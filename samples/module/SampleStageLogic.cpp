// The sample stage-logic module: a shared object linked against the system library, packed
// encrypted into the sample package and loaded at the end of the boot.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/AppErrorCode.h"
#include "bridge/MessageCenter.h"
#include "bridge/NativeBridge.h"
#include "engine/assets/AssetObjects.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/modules/ModuleEntry.h"
#include "framework/IRelease.h"
#include "framework/LogManager.h"

namespace {

using Corvalo::AppErrorCode;
using Corvalo::MessageCenter;
using Corvalo::NativeBridge;
using ::SceneType;

// The start scene's one logic component. The host reaches it by the object's name ("Stage").
class SampleStageLogic : public Engine::Behaviour, public Engine::Assets::SerializedFields {
public:
    std::string greeting;

    void ApplyFields(const nlohmann::ordered_json& fields) override { greeting = fields.value("greeting", ""); }

protected:
    void Awake() override {
        RegisterHostMethod("Ping", [](const std::string& text) {
            Engine::Log::Info("SampleStageLogic pong: " + text);
        });
    }
    // The stage is up: the host may send its commands from now on.
    void Start() override {
        VornSys::Base::LogManager::Log("SampleStageLogic: ", greeting);
        NativeBridge::Instance()->OnUnityLoadComplete(AppErrorCode::Success);
    }
};

// What the sample stage remembers between commands.
struct StageState {
    std::int32_t qualityLevel = 2;
    bool enableTaa = false;
    bool highRefreshRate = false;
    SceneType scene = SceneType::MainScene;
};

StageState& State() {
    static StageState state;
    return state;
}

// The module lives as long as the process, and so do its subscriptions.
std::vector<std::shared_ptr<VornSys::Base::IRelease>>& Tokens() {
    static std::vector<std::shared_ptr<VornSys::Base::IRelease>> tokens;
    return tokens;
}

void ReportQuality() {
    const StageState& s = State();
    NativeBridge::Instance()->OnUnitySetQualitySettings(s.qualityLevel, s.enableTaa, s.highRefreshRate);
}

void SwitchScene(SceneType scene) {
    State().scene = scene;
    NativeBridge::Instance()->OnUnitySwitchSceneComplete(scene, AppErrorCode::Success);
}

// Subscriptions of the stage logic to the host bridge's events (MessageCenter), answered through
// the bridge's notifications.
void SubscribeStageEvents() {
    auto& t = Tokens();
    t.push_back(MessageCenter::ChangeModel.Subscribe(
        [](const std::string&, bool, bool, bool, std::int32_t, const std::string&) {
            NativeBridge::Instance()->OnUnityLoadComplete(AppErrorCode::Success);
        }));
    t.push_back(MessageCenter::SelectModel.Subscribe(
        [](const std::string& id, std::int32_t) { NativeBridge::Instance()->GetCharacterIcon(id); }));
    t.push_back(MessageCenter::SetStageInfo.Subscribe([](const std::string& stageName, bool) {
        nlohmann::ordered_json info{{"stage", stageName}, {"ready", true}};
        NativeBridge::Instance()->OnUnitySetStageInfo(info.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                                                      stageName);
    }));
    t.push_back(MessageCenter::SetStageInfoV2.Subscribe(
        [](const std::string& stageInfo, const std::string& stageName, const std::string&, bool, bool) {
            NativeBridge::Instance()->OnUnitySetStageInfo(stageInfo, stageName);
        }));
    t.push_back(MessageCenter::SetSongTime.Subscribe(
        [](float seconds) { VornSys::Base::LogManager::Log("song time ", seconds); }));
    t.push_back(MessageCenter::ChangeQualitySettings.Subscribe([](std::int32_t level, bool taa, bool highRefresh) {
        State().qualityLevel = level;
        State().enableTaa = taa;
        State().highRefreshRate = highRefresh;
        ReportQuality();
    }));
    t.push_back(MessageCenter::GetQualitySettings.Subscribe([] { ReportQuality(); }));
    t.push_back(MessageCenter::OptimalQualitySettings.Subscribe([](bool) {
        State().qualityLevel = 1;
        ReportQuality();
    }));
    t.push_back(MessageCenter::GetCurrentSceneType.Subscribe(
        [] { NativeBridge::Instance()->SetCurrentSceneType(static_cast<std::int32_t>(State().scene)); }));
    t.push_back(MessageCenter::StartCharacterCustomization.Subscribe([](const std::string&, std::int32_t) {
        SwitchScene(SceneType::CustomAvatarScene);
        NativeBridge::Instance()->UnitySetCustomCharacterBtnActive(false);
    }));
    t.push_back(MessageCenter::CompleteCharacterCustomization.Subscribe([] {
        NativeBridge::Instance()->CharacterCustomizationComplete(NativeBridge::Instance()->GetCharacterConfigPath(), "");
    }));
    t.push_back(MessageCenter::StartMainScene.Subscribe([] {
        SwitchScene(SceneType::MainScene);
        NativeBridge::Instance()->UnitySetCustomCharacterBtnActive(true);
    }));
}

}  // namespace

VORN_MODULE_ENTRY() {
    Engine::ComponentRegistry::Register<SampleStageLogic>("SampleStageLogic");
    SubscribeStageEvents();
    VornSys::Base::LogManager::Log("SampleStageLogic module loaded");
    return 0;
}

// The sample stage-logic module: a shared object linked against the system library, packed
// encrypted into the sample package and loaded at the end of the boot.
#include <string>

#include "engine/assets/AssetObjects.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/modules/ModuleEntry.h"
#include "framework/LogManager.h"

namespace {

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
    void Start() override { VornSys::Base::LogManager::Log("SampleStageLogic: ", greeting); }
};

// Subscriptions of the stage logic to the host bridge's events (MessageCenter), answered through
// the bridge's notifications.
void SubscribeStageEvents() {
    // MessageCenter subscriptions go here.
}

}  // namespace

VORN_MODULE_ENTRY() {
    Engine::ComponentRegistry::Register<SampleStageLogic>("SampleStageLogic");
    SubscribeStageEvents();
    VornSys::Base::LogManager::Log("SampleStageLogic module loaded");
    return 0;
}

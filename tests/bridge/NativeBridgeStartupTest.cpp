#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "bridge/ErrorReporter.h"
#include "bridge/NativeBridgeTest.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/HostMessages.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "support/EngineTest.h"

namespace {

using Corvalo::NativeBridge;
using VornBridgeTest::EventRecorder;
using Strings = std::vector<std::string>;

class BridgeStartup : public VornTest::EngineTest {
protected:
    void TearDown() override {
        NativeBridge::SetObjectName("NativeBridge");
        EngineTest::TearDown();
    }
};

TEST_F(BridgeStartup, SceneBridgeTakesTheConfiguredNameAndSurvivesLoads) {
    NativeBridge::SetObjectName("StageBridge");
    auto* object = Engine::GameObject::Create("Bridge In Scene");
    auto* first = object->AddComponent<NativeBridge>();
    EXPECT_EQ(object->name(), "StageBridge");
    EXPECT_EQ(NativeBridge::Instance(), first);
    EXPECT_EQ(object->scene(), &Engine::SceneManager::PersistentScene());

    // A later scene brings its own bridge object with the same name.
    auto* later = Engine::GameObject::Create("StageBridge");
    later->AddComponent<NativeBridge>();
    EXPECT_NE(later->name(), "StageBridge");
    const Engine::Handle<Engine::GameObject> duplicate(later);
    EventRecorder rec;
    Engine::HostMessages::Post("StageBridge", "setSongName", R"({"Params":["s"]})");
    Frame();
    EXPECT_EQ(rec.events, Strings{R"(SetSongName("s"))"});
    EXPECT_EQ(duplicate.get(), nullptr) << "the duplicate's object is destroyed";
    EXPECT_EQ(NativeBridge::Instance(), first);
    Engine::HostMessages::Post("StageBridge", "setSongName", R"({"Params":["t"]})");
    Frame();
    EXPECT_EQ(rec.events, (Strings{R"(SetSongName("s"))", R"(SetSongName("t"))"}));
}

TEST_F(BridgeStartup, UnknownObjectOrMethodIsLoggedAndDropped) {
    NativeBridge::Instance();
    VornTest::LogCapture log;
    Engine::HostMessages::Post("Nobody", "setSongName", "{}");
    Engine::HostMessages::Post(NativeBridge::ObjectName(), "noSuchCommand", "{}");
    Frame();
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(BridgeStartup, ComponentsAreRegisteredByName) {
    for (const char* name : {"Corvalo.NativeBridge", "Corvalo.ErrorReporter", "Corvalo.NativeBridgeTest"})
        EXPECT_TRUE(Engine::ComponentRegistry::Contains(name)) << name;
    auto* object = Engine::GameObject::Create("Test View");
    auto* marker = object->AddComponent<Corvalo::NativeBridgeTest>();
    EXPECT_EQ(marker->language, Corvalo::NativeBridgeTest::NoteLanguage::ch);
    EXPECT_NE(object->GetComponent<NativeBridge>(), nullptr);
}

}  // namespace

/*
 * Boots the start-up component against small packages built on the fly and checks how far each
 * boot gets. A row of the table supplies the package files and module addresses. The test writes
 * them out as the built-in package, answers the Java calls from a fake and pumps the engine until
 * an error is logged or the start scene is active. The package state, the active scene and the
 * error lines are then compared with the row. A second test calls the decryption and query hooks
 * directly, with no boot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/NativeBridge.h"
#include "engine/PackageTestKit.h"
#include "engine/assets/PackageManager.h"
#include "engine/assets/SceneDescription.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reachability.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TestAccess.h"
#include "engine/modules/MetadataImage.h"
#include "framework/StreamTools.h"
#include "startup/AESEncrypt.h"
#include "startup/EncryptionSettings.h"
#include "startup/StartUp.h"
#include "support/EngineTest.h"
#include "support/FakeJava.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace A = Engine::Assets;
namespace fs = std::filesystem;
using Corvalo::StartUp;

namespace {

// The type can be overridden so that a case can put a record of the wrong type at the
// configuration's address. That case expects the same error as one with no configuration at all.
std::string Config(const std::string& scene, const std::vector<std::string>& aot, const std::string& type = "AppInitDataConfigs") {
    A::AssetRecord r;
    r.type = type;
    r.fields["StartSceneAddress"] = scene;
    r.fields["AotDllList"] = aot;
    return r.ToJson();
}

std::string Scene() {
    A::SceneDescription d;
    A::SceneObjectDescription o;
    o.name = "Stage";
    d.objects.push_back(o);
    return d.ToJson();
}

// Copies by iterator, so zero bytes inside an image or a cipher text survive the trip into the
// kit's string content.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A module file in the encrypted form whose plain bytes are not a shared object.
std::string EncryptedGarbage() {
    // The key is the module password in Base64 text, and the head goes unencrypted in front of the
    // cipher bytes. With this form the boot gets past decryption and fails only when it loads the
    // 300 plain bytes.
    std::string key = VornSys::Tools::StreamTools::ToBase64(VornSys::Patch::Encryption::EncryptionSettings::ModulePassword());
    std::vector<uint8_t> plain(300, 0x5a);
    auto cipher = VornSys::Patch::Encryption::AESEncrypt::Encrypt(plain, key);
    return std::string(VornSys::Patch::Encryption::AESEncrypt::AES_HEAD) + Bytes(*cipher);
}

constexpr const char* kConfig = "_DataConfigs/AppInitDataConfigs.asset";
// This address is also the name the active scene is compared with, both to end the wait and to
// judge the result.
constexpr const char* kScene = "Scenes/Start.scene";

// One boot: what goes into the package, which of its files are listed as modules, and the state
// expected afterwards. An empty error means that no error line at all may be logged.
struct Case {
    const char* name;
    std::vector<VornTest::KitFile> files;
    std::vector<std::string> modules;
    bool assemblyLoaded;
    bool startScene;
    std::optional<std::string> error;  // the start of the one error line
};

class StartUpModules : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine::Reachability::Set(Engine::NetworkReachability::NotReachable);
    }
    // The engine goes down first. The paths and the reachability override are put back separately,
    // so that they don't carry over into the next boot.
    void TearDown() override {
        EngineTest::TearDown();
        Engine::Paths::Reset();
        Engine::TestAccess::ClearReachabilityOverride();
    }
};

}  // namespace

TEST_F(StartUpModules, LoadingTable) {
    // An image that names one symbol the engine doesn't have. Its row expects a full boot with no
    // error line, unlike the row whose image is missing.
    const std::vector<uint8_t> rejected = Engine::Modules::MetadataImage::Write({"symbol_this_engine_lacks"});
    const Case cases[] = {
        {"no metadata, no module", {{kConfig, A::EntryKind::Asset, Config(kScene, {})}, {kScene, A::EntryKind::Scene, Scene()}},
         {}, true, true, std::nullopt},
        {"metadata rejected by the run time: logged as information, the boot goes on",
         {{kConfig, A::EntryKind::Asset, Config(kScene, {"Metadata/a.bytes"})},
          {"Metadata/a.bytes", A::EntryKind::RawFile, Bytes(rejected)},
          {kScene, A::EntryKind::Scene, Scene()}},
         {}, true, true, std::nullopt},
        {"missing metadata image",
         {{kConfig, A::EntryKind::Asset, Config(kScene, {"Metadata/missing.bytes"})}, {kScene, A::EntryKind::Scene, Scene()}},
         {}, false, false, "LoadAssembly Error! "},
        {"plain module",
         {{kConfig, A::EntryKind::Asset, Config(kScene, {})},
          {"Modules/plain.bytes", A::EntryKind::RawFile, "\x7f" "ELF not really"},
          {kScene, A::EntryKind::Scene, Scene()}},
         {"Modules/plain.bytes"}, false, false, "LoadAssembly Error! "},
        {"module that decrypts but does not load",
         {{kConfig, A::EntryKind::Asset, Config(kScene, {})},
          {"Modules/garbage.bytes", A::EntryKind::RawFile, EncryptedGarbage()},
          {kScene, A::EntryKind::Scene, Scene()}},
         {"Modules/garbage.bytes"}, false, false, "LoadAssembly Error! "},
        {"missing start scene", {{kConfig, A::EntryKind::Asset, Config("Scenes/Missing.scene", {})}}, {}, true, false,
         "LoadScene Error! Scenes/Missing.scene"},
        {"no configuration asset", {{kScene, A::EntryKind::Scene, Scene()}}, {}, false, false, "AppInitDataConfigs Error! "},
        {"configuration of another type",
         {{kConfig, A::EntryKind::Asset, Config(kScene, {}, "StageSettings")}, {kScene, A::EntryKind::Scene, Scene()}}, {},
         false, false, "AppInitDataConfigs Error! "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls these once per test, not once per row, so each row renews the engine
        // by hand. The first pass tears down the engine that was set up just before the body ran.
        TearDown();
        SetUp();
        VornTest::TempDir dir;
        VornTest::PackageKit kit;
        // The same text is expected back from PackageVersion after the boot.
        kit.version = "buildin";
        kit.files = c.files;
        kit.assemblyAddresses = c.modules;
        kit.Make();
        kit.WriteBuiltin(dir.Path() / "streaming");
        // The paths have to be set after SetUp, because the TearDown above resets them, and before
        // the component is created.
        Engine::Paths::SetStreamingAssetsPath((dir.Path() / "streaming").string());
        Engine::Paths::SetPersistentDataPath((dir.Path() / "persistent").string());
        Engine::Prefs::SetFilePath(dir / "prefs.json");

        // The fake is installed before the bridge and the component exist, so the application info
        // they ask for comes from this reply.
        VornTest::FakeJava java;
        java->Reply(VornTest::FakeJava::kHostClass, "unityGetAppInfo",
                    Engine::Java::Value(R"({"Params":["d","5.0.1","c","1.2.0","http://127.0.0.1:9/"]})"));
        VornTest::LogCapture log;
        Corvalo::NativeBridge::Instance();
        auto* boot = Engine::GameObject::Create("StartUp")->AddComponent<StartUp>();
        (void)boot;
        A::ResourcePackage* package = nullptr;
        // The wait ends at the first error or at the start scene, whichever comes first, so
        // failing rows don't use up the whole limit. The package is looked up again on each poll
        // and the last result is kept for the checks.
        VornTest::PumpUntil(
            [&] {
                package = A::PackageManager::GetPackage("DefaultPackage");
                return !log.Errors().empty() ||
                       Engine::SceneManager::GetActiveScene().name() == kScene;
            },
            now, 400);
        // The condition is never met, so this runs to its limit and gives a second error or a late
        // scene change time to show.
        VornTest::PumpUntil([] { return false; }, now, 5);
        // A failed ASSERT leaves the whole test, so the remaining rows don't run; a failed EXPECT
        // lets them go on.
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->PackageVersion(), "buildin");
        EXPECT_EQ(package->isAssemblyLoaded, c.assemblyLoaded);
        // Compares two truths: the scene must be active exactly when the row says so. With a
        // missing start scene the assemblies count as loaded and only this part is false.
        EXPECT_EQ(Engine::SceneManager::GetActiveScene().name() == kScene, c.startScene);
        auto errors = log.Errors();
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and the rest of the line is free.
            EXPECT_EQ(errors[0].rfind(*c.error, 0), 0u) << errors[0];
        } else {
            // The message is evaluated only when the check fails, so an empty list is never
            // indexed.
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
}

TEST(StartUpServices, DecryptionAndQueryHooks) {
    VornTest::TempDir dir;
    StartUp::GameDecryptionServices decryption;
    A::BundleFileInfo info{"a.bundle", dir / "a.bundle"};
    // No a.bundle is written to the folder, so the offset has to be answered without reading the
    // file.
    EXPECT_EQ(decryption.LoadFromFileOffset(info), 32u);
    EXPECT_EQ(decryption.GetManagedReadBufferSize(), 1024u);
    EXPECT_THROW(decryption.LoadFromMemory(info), std::logic_error);

    Engine::Runtime::Reset();
    VornTest::FakeJava java;
    java->Reply(VornTest::FakeJava::kHostClass, "CheckAssetExist", Engine::Java::Value(true));
    StartUp::GameQueryServices query;
    // The hook must pass the question to Java exactly once, with package and file joined under the
    // built-in folder: DefaultPackage and x_1.bundle give BuildinFiles/DefaultPackage/x_1.bundle.
    EXPECT_TRUE(query.QueryStreamingAssets("DefaultPackage", "x_1.bundle"));
    auto calls = java->Calls("CheckAssetExist");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0).AsText(), "BuildinFiles/DefaultPackage/x_1.bundle");
    // This test has no fixture to reset the engine, so it does so itself, while the fake is still
    // installed.
    Engine::Runtime::Reset();
}

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>

#include "engine/EngineFixture.h"
#include "engine/PackageTestKit.h"
#include "engine/assets/AssetObjects.h"
#include "engine/assets/PackageManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/HostMessages.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scene.h"
#include "engine/modules/MetadataImage.h"
#include "engine/modules/ModuleLoader.h"
#include "startup/AESEncrypt.h"
#include "startup/DecryptionServices.h"
#include "startup/EncryptionNone.h"
#include "startup/EncryptionSettings.h"
#include "support/FileContents.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Engine::Assets;
using VornSys::Patch::Encryption::DecryptionServices;
using VornSys::Patch::Encryption::EncryptionSettings;
namespace fs = std::filesystem;

namespace {

std::string Base64(const std::string& text) {
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// The key text the boot hands to the package: Base64 of the module password's UTF-8 bytes.
std::string KeyText() { return Base64(EncryptionSettings::ModulePassword()); }

class SamplePackage : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PackageManager::Initialize();
        PackageManager::SetManifestPublicKey(VornTest::ReadFileText(VORN_SAMPLE_PUBLIC_KEY));
    }
    bool Pump(const std::function<bool()>& done) { return VornTest::PumpUntil(done, now); }
    bool Wait(const std::shared_ptr<AsyncOperation>& op) {
        return Pump([&] { return op->IsDone(); });
    }
    ResourcePackage* Offline() {
        auto* pkg = PackageManager::CreatePackage(VORN_SAMPLE_PACKAGE, VORN_SAMPLE_VERSION);
        InitializeParameters p;
        p.playMode = PlayMode::OfflinePlayMode;
        p.builtinRoot = VORN_SAMPLE_BUILTIN_DIR;
        p.decryptionServices = std::make_shared<DecryptionServices>();
        auto op = pkg->InitializeAsync(p);
        EXPECT_TRUE(Wait(op));
        EXPECT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
        PackageManager::SetDefaultPackage(pkg);
        return pkg;
    }
    // What the boot does once the package is ready: metadata, modules, start scene.
    void BootContent(ResourcePackage& pkg) {
        auto config = pkg.LoadAssetSync("_DataConfigs/AppInitDataConfigs.asset");
        ASSERT_EQ(config.Status(), OperationStatus::Succeed) << config.LastError();
        auto* record = config.GetAssetObject<DataAsset>();
        ASSERT_NE(record, nullptr);
        std::string start = record->fields()["StartSceneAddress"];
        auto aot = record->fields()["AotDllList"].get<std::vector<std::string>>();
        config.Release();
        EXPECT_EQ(start, "Scenes/Start.scene");
        ASSERT_EQ(aot, std::vector<std::string>{"Metadata/SampleStage.bytes"});
        auto image = pkg.LoadRawFileSync(aot[0]);
        ASSERT_EQ(image.Status(), OperationStatus::Succeed);
        std::vector<uint8_t> bytes(image.GetRawFileData().begin(), image.GetRawFileData().end());
        EXPECT_TRUE(Engine::Modules::MetadataImage::Load(bytes, 1).Ok());
        image.Release();

        EXPECT_EQ(pkg.GetAssemblyAddresses(), std::vector<std::string>{"Modules/SampleStageLogic.bytes"});
        auto task = pkg.LoadAssembly(KeyText());
        ASSERT_TRUE(task.IsCompleted());
        task.Result();
        EXPECT_TRUE(pkg.isAssemblyLoaded);
        EXPECT_TRUE(Engine::Modules::ModuleLoader::IsLoaded("Modules/SampleStageLogic.bytes"));
        EXPECT_TRUE(Engine::ComponentRegistry::Contains("SampleStageLogic"));
        auto again = pkg.LoadAssembly(KeyText());  // a second call loads nothing
        EXPECT_TRUE(again.IsCompleted());

        auto scene = pkg.LoadSceneAsync(start, true, 100);
        ASSERT_TRUE(Pump([&] { return scene.IsDone(); }));
        ASSERT_EQ(scene.Status(), OperationStatus::Succeed) << scene.LastError();
        Frame(2);
        EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), start);
        VornTest::LogCapture log;
        Engine::HostMessages::Post("Stage", "Ping", "hello");
        Frame();
        auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].text, "SampleStageLogic pong: hello");
    }
};

TEST_F(SamplePackage, OfflineBootLoadsTheRealModuleAndCallsIt) {
    auto* pkg = Offline();
    ASSERT_NO_FATAL_FAILURE(BootContent(*pkg));
    auto pictures = pkg->LoadRawFileSync("Pictures/dot_red.png");
    ASSERT_EQ(pictures.Status(), OperationStatus::Succeed);
    EXPECT_EQ(pictures.GetRawFileText().substr(1, 3), "PNG");
}

TEST_F(SamplePackage, WrongKeyFailsTheTaskAndLeavesTheFlag) {
    auto* pkg = Offline();
    auto task = pkg->LoadAssembly(Base64("Wrongpasswrd_000"));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Result(), std::runtime_error);
    EXPECT_FALSE(pkg->isAssemblyLoaded);
}

TEST_F(SamplePackage, WithoutDecryptionServicesNothingLoads) {
    auto* pkg = PackageManager::CreatePackage(VORN_SAMPLE_PACKAGE, VORN_SAMPLE_VERSION);
    InitializeParameters p;
    p.playMode = PlayMode::OfflinePlayMode;
    p.builtinRoot = VORN_SAMPLE_BUILTIN_DIR;
    ASSERT_TRUE(Wait(pkg->InitializeAsync(p)));
    auto task = pkg->LoadAssembly(KeyText());
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Result(), std::runtime_error);
    EXPECT_FALSE(pkg->isAssemblyLoaded);
}

TEST_F(SamplePackage, PlainModuleIsRefused) {
    VornTest::TempDir tmp;
    VornTest::PackageKit kit;
    kit.files = {{"Modules/plain.bytes", EntryKind::RawFile, VornTest::ReadFileText("/proc/self/exe").substr(0, 4096)}};
    kit.assemblyAddresses = {"Modules/plain.bytes"};
    kit.Make();
    kit.WriteBuiltin(tmp.Path());
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    InitializeParameters p;
    p.playMode = PlayMode::OfflinePlayMode;
    p.builtinRoot = tmp.Path();
    p.decryptionServices = std::make_shared<DecryptionServices>();
    ASSERT_TRUE(Wait(pkg->InitializeAsync(p)));
    auto task = pkg->LoadAssembly(KeyText());
    ASSERT_TRUE(task.IsFaulted());
    try {
        task.Result();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is not an encrypted module"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Engine::Modules::ModuleLoader::IsLoaded("Modules/plain.bytes"));
}

class NetSamplePackage : public SamplePackage {};

TEST_F(NetSamplePackage, HostBootDownloadsVerifiesAndLoads) {
    VornTest::HttpTestServer server;
    server.ServeFolder(VORN_SAMPLE_SERVER_DIR);
    VornTest::TempDir cache;
    auto* pkg = PackageManager::CreatePackage(VORN_SAMPLE_PACKAGE, VORN_SAMPLE_VERSION);
    InitializeParameters p;
    p.playMode = PlayMode::HostPlayMode;
    p.builtinRoot = cache.Path() / "no-builtin";
    p.cacheRoot = cache.Path();
    p.defaultHostServer = p.fallbackHostServer = server.Url("/");
    p.decryptionServices = std::make_shared<DecryptionServices>();
    ASSERT_TRUE(Wait(pkg->InitializeAsync(p)));
    PackageManager::SetDefaultPackage(pkg);
    auto version = pkg->UpdatePackageVersionAsync(false, 60);
    ASSERT_TRUE(Wait(version));
    ASSERT_EQ(version->Status(), OperationStatus::Succeed) << version->Error();
    auto manifest = pkg->UpdatePackageManifestAsync(version->PackageVersion(), 60);
    ASSERT_TRUE(Wait(manifest));
    ASSERT_EQ(manifest->Status(), OperationStatus::Succeed) << manifest->Error();
    auto dl = pkg->CreateResourceDownloader({"buildin"}, 10, 3);
    EXPECT_EQ(dl->TotalDownloadCount(), static_cast<int32_t>(pkg->ActiveManifest()->bundles.size()));
    dl->BeginDownload();
    ASSERT_TRUE(Wait(dl));
    ASSERT_EQ(dl->Status(), OperationStatus::Succeed) << dl->Error();
    ASSERT_NO_FATAL_FAILURE(BootContent(*pkg));
    server.Stop();
}

TEST(DecryptionServices, AnswersOfTheBundleHook) {
    VornTest::TempDir tmp;
    std::ofstream(tmp / "b.bundle", std::ios::binary) << "bundle bytes";
    DecryptionServices s;
    BundleFileInfo info{"b.bundle", tmp / "b.bundle"};
    EXPECT_EQ(s.LoadFromFileOffset(info), 32u);
    EXPECT_EQ(s.GetManagedReadBufferSize(), 1024u);
    EXPECT_TRUE(s.LoadFromMemory(info).empty());
    auto in = s.LoadFromStream(info);
    ASSERT_NE(in, nullptr);
    std::string text(std::istreambuf_iterator<char>(*in), {});
    EXPECT_EQ(text, "bundle bytes");
    EXPECT_EQ(s.LoadFromStream({"x", tmp / "missing.bundle"}), nullptr);
    // Module bytes without the header are never handed back as a plain image.
    std::vector<uint8_t> plain = {'\x7f', 'E', 'L', 'F', 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(s.DecryptModule(plain, "key").has_value());
}

TEST(DecryptionServices, DecryptsMarkedModuleBytes) {
    using VornSys::Patch::Encryption::AESEncrypt;
    std::vector<uint8_t> plain(40000);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
    auto cipher = AESEncrypt::Encrypt(plain, "module key");
    ASSERT_TRUE(cipher.has_value());
    const auto head = AESEncrypt::AES_HEAD;
    std::vector<uint8_t> marked(head.size() + cipher->size());
    std::copy(head.begin(), head.end(), marked.begin());
    std::copy(cipher->begin(), cipher->end(), marked.begin() + static_cast<std::ptrdiff_t>(head.size()));
    const std::vector<uint8_t> original = marked;

    DecryptionServices s;
    auto out = s.DecryptModule(marked, "module key");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, plain);
    EXPECT_EQ(marked, original);  // the caller's bytes are read, never changed
    EXPECT_FALSE(s.DecryptModule(marked, "other key").has_value());
    marked.resize(AESEncrypt::AES_HEAD.size());
    EXPECT_FALSE(s.DecryptModule(marked, "module key").has_value());
}

TEST(EncryptionNone, NormalLoadMethodAndNoData) {
    VornSys::Patch::Encryption::EncryptionNone e;
    auto r = e.Encrypt({"b.bundle", "/nowhere/b.bundle"});
    EXPECT_EQ(r.LoadMethod, 0);
    EXPECT_TRUE(r.EncryptedData.empty());
}

}  // namespace

/*
 * Runs the package manager through its play modes against real files in a temporary folder: the
 * loose folder, the built-in tree and the cache each get their own subfolder. The fixture builds a
 * small signed package in memory, a test writes it where its mode looks, creates a package, starts
 * initialisation and pumps frames until the operation is done. Loads then return handles whose
 * release decides how long the object lives. Later tests damage cached bundles or put custom
 * decryption streams in between, to show that the checks against the manifest hold on every route.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <iterator>
#include <sstream>

#include "engine/assets/AssetObjects.h"
#include "engine/assets/PackageManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scene.h"
#include "engine/EngineFixture.h"
#include "engine/PackageTestKit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Engine::Assets;
namespace fs = std::filesystem;

namespace {

// A component whose single field makes it visible whether scene and template loading passed the
// JSON fields on.
class KitLogic : public Engine::Behaviour, public SerializedFields {
public:
    std::string greeting;
    // A missing field gives an empty greeting and no error.
    void ApplyFields(const nlohmann::ordered_json& fields) override { greeting = fields.value("greeting", ""); }
    void CopyFrom(const Component& other) override {
        // The base part must be copied too, or the copy would lose the state that Behaviour keeps.
        // The cast below relies on the source being a KitLogic as well.
        Behaviour::CopyFrom(other);
        greeting = static_cast<const KitLogic&>(other).greeting;
    }
};
// Makes the type known under the name that the "type" entries of the JSON texts below use.
VORN_REGISTER_COMPONENT(KitLogic, "KitLogic")

const char* kScene =
    R"({"objects":[{"name":"Root","components":[{"type":"KitLogic","fields":{"greeting":"hello"}}]},)"
    R"({"name":"Child","parent":0,"active":false}]})";
const char* kRecord = R"({"type":"AppInitDataConfigs","fields":{"StartSceneAddress":"Scenes/Start.scene","AotDllList":[]}})";
const char* kPrefab = R"({"objects":[{"name":"Card","components":[{"type":"KitLogic","fields":{"greeting":"card"}}]}]})";

void WriteFile(const fs::path& p, const std::string& text) {
    // Addresses contain folders such as "Scenes/", which must exist before the file is opened. The
    // stream is a temporary, so it is flushed and closed at the end of its statement.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class AssetPackage : public VornTest::EngineTest {
protected:
    void SetUp() override {
        // The engine comes first, then the package manager, then the kit; Make runs last because
        // it builds the bundles from the files set just before.
        EngineTest::SetUp();
        PackageManager::Initialize();
        // By default each file gets a bundle of its own, numbered in this order, so
        // "Pictures/dot.bin" is in "2.bundle". Its content has an explicit length of 6, since a
        // plain C string would end at the NUL after four bytes.
        kit.files = {{"Scenes/Start.scene", EntryKind::Scene, kScene},
                     {"_DataConfigs/AppInitDataConfigs.asset", EntryKind::Asset, kRecord},
                     {"Pictures/dot.bin", EntryKind::RawFile, std::string("\x89PNG\0\1", 6)},
                     {"Prefabs/Card.prefab", EntryKind::RawFile, kPrefab}};
        kit.assemblyAddresses = {"Modules/a.bytes"};
        kit.Make();
    }
    bool Pump(const std::function<bool()>& done) { return VornTest::PumpUntil(done, now); }
    // Operations advance while frames are pumped, so a test must go through here before it looks
    // at the final status. Whether the operation finished is the return value, which is why
    // callers assert it.
    bool Wait(const std::shared_ptr<AsyncOperation>& op) {
        return Pump([&] { return op->IsDone(); });
    }
    // Sets all three folders whatever the mode, so a test can switch modes on the same data; a
    // folder exists only if something has written to it.
    InitializeParameters Params(PlayMode mode) {
        InitializeParameters p;
        p.playMode = mode;
        p.builtinRoot = tmp.Path() / "streaming";
        p.cacheRoot = tmp.Path() / "cache";
        p.simulateFolder = tmp.Path() / "loose";
        return p;
    }
    VornTest::TempDir tmp;
    VornTest::PackageKit kit;
};

// Loads every kind of file from an initialised package and checks what comes back.
void ExpectLoads(ResourcePackage& pkg, bool& ok) {
    // ASSERT macros leave only this function and not the calling test. The flag is set on the last
    // line, so a caller that finds it false knows the checks stopped early.
    auto data = pkg.LoadAssetSync("_DataConfigs/AppInitDataConfigs.asset");
    ASSERT_EQ(data.Status(), OperationStatus::Succeed) << data.LastError();
    auto* record = data.GetAssetObject<DataAsset>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type(), "AppInitDataConfigs");
    EXPECT_EQ(record->fields()["StartSceneAddress"], "Scenes/Start.scene");
    auto raw = pkg.LoadRawFileSync("Pictures/dot.bin");
    ASSERT_EQ(raw.Status(), OperationStatus::Succeed) << raw.LastError();
    // Compares all six bytes, including the NUL, so raw content must not pass through a C string.
    EXPECT_EQ(raw.GetRawFileText(), std::string("\x89PNG\0\1", 6));
    auto scene = pkg.LoadAssetSync("Scenes/Start.scene");
    // The scene exists in the package, but it can't be loaded as an asset.
    EXPECT_EQ(scene.Status(), OperationStatus::Failed);
    auto missing = pkg.LoadAssetSync("Nothing/here.bin");
    EXPECT_EQ(missing.Status(), OperationStatus::Failed);
    EXPECT_EQ(missing.AssetObject(), nullptr);
    data.Release();
    raw.Release();
    ok = true;
}

TEST_F(AssetPackage, CreatePackageRefusals) {
    ResourcePackage* p = PackageManager::CreatePackage("DefaultPackage", "v1");
    EXPECT_EQ(PackageManager::GetPackage("DefaultPackage"), p);
    EXPECT_EQ(p->PackageVersion(), "v1");
    EXPECT_THROW(PackageManager::CreatePackage("DefaultPackage", "v2"), std::logic_error);
    EXPECT_THROW(PackageManager::CreatePackage("", "v1"), std::invalid_argument);
    EXPECT_THROW(PackageManager::CreatePackage("../x", "v1"), std::invalid_argument);
    EXPECT_THROW(PackageManager::CreatePackage("Other", "../v"), std::invalid_argument);
    // The refused version left no half-made package behind under that name.
    EXPECT_EQ(PackageManager::GetPackage("Other"), nullptr);
    // Once the manager is destroyed, even a valid name is a logic error rather than a bad
    // argument.
    PackageManager::Destroy();
    EXPECT_THROW(PackageManager::CreatePackage("Other", "v1"), std::logic_error);
    PackageManager::SetOperationSystemMaxTimeSlice(5);
    // Values below 30 are raised to 30, so 5 becomes 30 while 45 is kept.
    EXPECT_EQ(PackageManager::OperationSystemMaxTimeSlice(), 30);
    PackageManager::SetOperationSystemMaxTimeSlice(45);
    EXPECT_EQ(PackageManager::OperationSystemMaxTimeSlice(), 45);
}

TEST_F(AssetPackage, SimulationModeReadsTheLooseFolder) {
    // This mode reads the plain files by address, so no bundle or version record is written.
    for (const auto& f : kit.files) WriteFile(tmp.Path() / "loose" / f.address, f.bytes);
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    auto p = Params(PlayMode::EditorSimulateMode);
    // Handed over in the parameters; the same list is expected back from the package.
    p.simulateAssemblyAddresses = {"Modules/a.bytes"};
    auto op = pkg->InitializeAsync(p);
    ASSERT_TRUE(Wait(op));
    ASSERT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
    bool ok = false;
    ExpectLoads(*pkg, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pkg->GetAssemblyAddresses(), std::vector<std::string>{"Modules/a.bytes"});
    auto version = pkg->UpdatePackageVersionAsync(false, 60);
    ASSERT_TRUE(Wait(version));
    EXPECT_EQ(version->Status(), OperationStatus::Succeed);
    // The version check succeeds without a record: there is nothing to update in this mode.
    EXPECT_FALSE(version->record.has_value());
    EXPECT_EQ(pkg->CreateResourceDownloader({"buildin"}, 10, 3)->TotalDownloadCount(), 0);
}

TEST_F(AssetPackage, OfflineModeReadsTheBuiltinTree) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    auto op = pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode));
    ASSERT_TRUE(Wait(op));
    ASSERT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
    EXPECT_EQ(pkg->InitializeStatus(), OperationStatus::Succeed);
    bool ok = false;
    ExpectLoads(*pkg, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pkg->GetBundleNameList(), kit.manifest.BundleNameList);
    EXPECT_TRUE(pkg->GetDependBundleNameList().empty());
    EXPECT_EQ(pkg->GetAssemblyAddresses(), std::vector<std::string>{"Modules/a.bytes"});
    // This address isn't set in the fixture; it is what the kit itself puts into the manifest.
    EXPECT_EQ(pkg->GetDependAssemblyAddresses(), std::vector<std::string>{"Depend/one.bytes"});
    // Offline mode never asks a server.
    auto version = pkg->UpdatePackageVersionAsync(false, 60);
    ASSERT_TRUE(Wait(version));
    EXPECT_FALSE(version->record.has_value());
}

TEST_F(AssetPackage, FailedInitialisationIsResetAndRetried) {
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    // Nothing has been written yet, so the built-in version record is missing and initialisation
    // fails with a reason that says so.
    auto op = pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode));
    ASSERT_TRUE(Wait(op));
    EXPECT_EQ(op->Status(), OperationStatus::Failed);
    EXPECT_EQ(pkg->InitializeStatus(), OperationStatus::Failed);
    EXPECT_NE(pkg->InitializeError().find("version record"), std::string::npos) << pkg->InitializeError();

    kit.WriteBuiltin(tmp.Path() / "streaming");
    // After a failure the same package can be initialised again without being created anew, and
    // success clears the stored error.
    auto again = pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode));
    ASSERT_TRUE(Wait(again));
    EXPECT_EQ(again->Status(), OperationStatus::Succeed) << again->Error();
    EXPECT_EQ(pkg->InitializeError(), "");

    // A succeeded package is refused until its status is set to failed from outside.
    auto refused = pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode));
    // The refusal is immediate, with no pumping, and the package keeps its succeeded state.
    EXPECT_EQ(refused->Status(), OperationStatus::Failed);
    EXPECT_EQ(pkg->InitializeStatus(), OperationStatus::Succeed);
    pkg->SetInitializeStatus(OperationStatus::Failed);
    auto host = pkg->InitializeAsync(Params(PlayMode::HostPlayMode));
    ASSERT_TRUE(Wait(host));
    EXPECT_EQ(host->Status(), OperationStatus::Succeed) << host->Error();
    EXPECT_EQ(pkg->GetPlayMode(), PlayMode::HostPlayMode);
}

TEST_F(AssetPackage, HostModeStartsFromTheBuiltinCopyAndUnpacksItsManifest) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    // The version given here differs from the one in the built-in tree, and the package still
    // starts from the built-in manifest.
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v7");
    auto op = pkg->InitializeAsync(Params(PlayMode::HostPlayMode));
    ASSERT_TRUE(Wait(op));
    ASSERT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
    ASSERT_NE(pkg->ActiveManifest(), nullptr);
    // The cache has a folder per package, and the manifest's file name contains its CRC, so
    // several manifests can lie side by side.
    EXPECT_TRUE(fs::exists(tmp.Path() / "cache" / "DefaultPackage" / ("DefaultPackage_" + kit.crc + ".manifest")));
    bool ok = false;
    ExpectLoads(*pkg, ok);
    EXPECT_TRUE(ok);
    // Built-in bundles need no download.
    EXPECT_EQ(pkg->CreateResourceDownloader({"buildin"}, 10, 3)->TotalDownloadCount(), 0);
}

TEST_F(AssetPackage, HostModeWithoutAnyCopySucceedsWithoutManifest) {
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    auto op = pkg->InitializeAsync(Params(PlayMode::HostPlayMode));
    ASSERT_TRUE(Wait(op));
    // No manifest is a valid start in this mode, since one may still be downloaded; until then
    // every load fails, as the raw file shows.
    EXPECT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
    EXPECT_EQ(pkg->ActiveManifest(), nullptr);
    EXPECT_EQ(pkg->LoadRawFileSync("Pictures/dot.bin").Status(), OperationStatus::Failed);
}

TEST_F(AssetPackage, HostModeWithANonHttpServerFailsItsUpdatesAtOnce) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    auto p = Params(PlayMode::HostPlayMode);
    p.defaultHostServer = p.fallbackHostServer = "local";
    ASSERT_TRUE(Wait(pkg->InitializeAsync(p)));
    auto version = pkg->UpdatePackageVersionAsync(false, 60);
    // Read without pumping, so the operation must already have failed when it is returned.
    EXPECT_EQ(version->Status(), OperationStatus::Failed);
    EXPECT_NE(version->Error().find("\"local\""), std::string::npos) << version->Error();
    // The cached copy, trusted only with the key its signature verifies with.
    PackageManager::SetManifestPublicKey("");
    EXPECT_EQ(pkg->UpdatePackageManifestAsync(kit.crc, 60)->Status(), OperationStatus::Failed);
    PackageManager::SetManifestPublicKey(kit.keys.publicHex);
    // Succeeds although the server address is unusable, because a manifest with this CRC is
    // already in the cache.
    EXPECT_EQ(pkg->UpdatePackageManifestAsync(kit.crc, 60)->Status(), OperationStatus::Succeed);
    // No cached manifest has this CRC, so the unusable server would be needed and the update
    // fails.
    EXPECT_EQ(pkg->UpdatePackageManifestAsync("0badc0de", 60)->Status(), OperationStatus::Failed);
}

TEST_F(AssetPackage, QueryServicesDecideWhichBuiltinFilesExist) {
    // Denies every file and keeps a list of the questions, so the test can check what was asked
    // and how often.
    struct NoFiles : IQueryServices {
        std::vector<std::string> asked;
        bool QueryStreamingAssets(const std::string& pkg, const std::string& file) override {
            asked.push_back(pkg + "/" + file);
            return false;
        }
    };
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto query = std::make_shared<NoFiles>();
    auto p = Params(PlayMode::HostPlayMode);
    p.queryServices = query;
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    auto op = pkg->InitializeAsync(p);
    ASSERT_TRUE(Wait(op));
    EXPECT_EQ(op->Status(), OperationStatus::Succeed);
    EXPECT_EQ(pkg->ActiveManifest(), nullptr);
    // The exact list matters: one question for the version record, and after the denial none for
    // the manifest or its signature.
    EXPECT_EQ(query->asked, std::vector<std::string>{"DefaultPackage/DefaultPackage_buildin.version"});
}

TEST_F(AssetPackage, AsyncLoadsShareOneObjectUntilTheLastRelease) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode))));
    auto a = pkg->LoadAssetAsync("_DataConfigs/AppInitDataConfigs.asset");
    auto b = pkg->LoadAssetAsync("_DataConfigs/AppInitDataConfigs.asset");
    // No frame has run since the request, so the load can't be finished yet.
    EXPECT_FALSE(a.IsDone());
    ASSERT_TRUE(Pump([&] { return a.IsDone() && b.IsDone(); }));
    ASSERT_EQ(a.Status(), OperationStatus::Succeed) << a.LastError();
    ASSERT_NE(a.AssetObject(), nullptr);
    // Two requests for one address share a single object, which lives as long as either handle
    // holds it.
    EXPECT_EQ(a.AssetObject(), b.AssetObject());
    // This handle doesn't keep the object alive; it turns false when the object is destroyed,
    // which makes the lifetime visible.
    Engine::Handle<Engine::Object> weak(a.AssetObject());
    a.Release();
    EXPECT_TRUE(weak);
    // A released handle gives up its object at once, even while the other one still holds it.
    EXPECT_EQ(a.AssetObject(), nullptr);
    b.Release();
    // A data asset goes with the last release itself; no frame is needed, unlike for the templates
    // below.
    EXPECT_FALSE(weak);
    b.Release();  // a second release does nothing
}

TEST_F(AssetPackage, SceneLoadBuildsRegisteredComponentsWithTheirFields) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode))));
    auto scene = pkg->LoadSceneAsync("Scenes/Start.scene", true, 100);
    ASSERT_TRUE(Pump([&] { return scene.IsDone(); }));
    ASSERT_EQ(scene.Status(), OperationStatus::Succeed) << scene.LastError();
    Frame();
    // The loaded scene becomes the active one and takes its address as its name.
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "Scenes/Start.scene");
    auto* logic = Engine::FindObjectOfType<KitLogic>();
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->greeting, "hello");
    // Reached through the parent, because the child is inactive and a search by type might pass
    // over it.
    auto* child = logic->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(child->name(), "Child");
    EXPECT_FALSE(child->activeSelf());
    // The address exists but isn't a scene, the counterpart of loading a scene as an asset.
    EXPECT_EQ(pkg->LoadSceneSync("_DataConfigs/AppInitDataConfigs.asset").Status(), OperationStatus::Failed);
}

TEST_F(AssetPackage, TemplatesInstantiateActiveAndGoWithTheirLastHandle) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode))));
    auto h = pkg->LoadAssetSync("Prefabs/Card.prefab");
    ASSERT_EQ(h.Status(), OperationStatus::Succeed) << h.LastError();
    auto* tmpl = h.GetAssetObject<Engine::GameObject>();
    ASSERT_NE(tmpl, nullptr);
    // The template is kept inactive so that its components don't take part in the running scene;
    // instantiating it gives an active copy.
    EXPECT_FALSE(tmpl->activeSelf());
    Engine::GameObject* copy = InstantiateTemplate(tmpl);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->GetComponent<KitLogic>()->greeting, "card");
    Engine::Handle<Engine::GameObject> weak(tmpl);
    h.Release();
    // The template object is gone only after the next frame, so the weak handle is checked after
    // it.
    Frame();
    EXPECT_FALSE(weak);
    // The copy owns its components and outlives the template it was made from.
    EXPECT_NE(copy->GetComponent<KitLogic>(), nullptr);
}

TEST_F(AssetPackage, DamagedCachedBundleIsRefusedAtLoad) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(Params(PlayMode::HostPlayMode))));
    // A file in the cache wins over the built-in copy, so it must match the manifest.
    auto bytes = kit.contents.bundles.at("2.bundle");
    // Flipping one bit keeps the file's size, so the load has to compare the content to notice.
    bytes.back() ^= 1;
    WriteFileAtomic(pkg->CacheFolder() / "2.bundle", bytes);
    auto raw = pkg->LoadRawFileSync("Pictures/dot.bin");
    // The intact built-in copy is still there, but the load doesn't fall back to it: a damaged
    // cached file is an error.
    EXPECT_EQ(raw.Status(), OperationStatus::Failed);
    EXPECT_NE(raw.LastError().find("does not match the manifest"), std::string::npos) << raw.LastError();
    raw.Release();

    // A decryption service hands over the built-in bundle's bytes with `extra` bytes after them.
    struct Appending : IDecryptionServices {
        explicit Appending(std::string tail) : extra(std::move(tail)) {}
        std::string extra;
        uint64_t LoadFromFileOffset(const BundleFileInfo&) override { return BundleFormat::kDataOffset; }
        std::vector<uint8_t> LoadFromMemory(const BundleFileInfo&) override { return {}; }
        // The service's content reaches the package through this stream; the in-memory variant
        // returns nothing, so a load that used it would fail.
        std::unique_ptr<std::istream> LoadFromStream(const BundleFileInfo& info) override {
            std::ifstream in(info.FilePath, std::ios::binary);
            // Reads the whole file as raw characters; the second, default-made iterator marks the
            // end of the input.
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            return std::make_unique<std::istringstream>(bytes + extra);
        }
        uint32_t GetManagedReadBufferSize() override { return 1024; }
    };
    const struct {
        const char* extra;
        bool loads;
    } services[] = {{"", true}, {"x", false}};
    for (const auto& service : services) {
        // A second package of the same name would be refused, so the one before has to go first.
        PackageManager::DestroyPackage("DefaultPackage");
        auto* offline = PackageManager::CreatePackage("DefaultPackage", "v1");
        auto p = Params(PlayMode::OfflinePlayMode);
        p.decryptionServices = std::make_shared<Appending>(service.extra);
        ASSERT_TRUE(Wait(offline->InitializeAsync(p)));
        auto read = offline->LoadRawFileSync("Pictures/dot.bin");
        EXPECT_EQ(read.Status() == OperationStatus::Succeed, service.loads) << service.extra << read.LastError();
        if (!service.loads) {
            // Even one byte too many must be refused, though the bytes before it form the correct
            // bundle.
            EXPECT_NE(read.LastError().find("larger than the manifest says"), std::string::npos) << read.LastError();
        }
        read.Release();
    }
}

// Hands out the bundle file through a stream that counts the bytes it reads from the file.
class CountingFileBuf final : public std::streambuf {
public:
    // The counter is shared with the service that made the stream, so the test can read it after
    // the stream is gone.
    CountingFileBuf(const std::string& path, std::shared_ptr<std::atomic<uint64_t>> count)
        : in_(path, std::ios::binary), count_(std::move(count)) {}
    bool IsOpen() const { return in_.is_open(); }

protected:
    int_type underflow() override {
        in_.read(buffer_, sizeof buffer_);
        std::streamsize n = in_.gcount();
        // Zero bytes mean the end of the file; otherwise a short last block is used like a full
        // one.
        if (n <= 0) return traits_type::eof();
        *count_ += static_cast<uint64_t>(n);
        // A short last block sets the end and fail flags, and without this call the next position
        // query or seek on the file would fail.
        in_.clear();
        setg(buffer_, buffer_, buffer_ + n);
        // The conversion goes through unsigned char, so a byte 0xff isn't mistaken for the end
        // marker.
        return traits_type::to_int_type(buffer_[0]);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        in_.clear();
        if (dir == std::ios_base::cur) {
            // The file is ahead of the consumer by what is still unread in the buffer. After one
            // block of 4096 with 100 bytes consumed, 3996 are unread, so the true position is 100
            // and a move by 20 goes to 120.
            off += static_cast<off_type>(in_.tellg()) - (egptr() - gptr());
            dir = std::ios_base::beg;
        }
        in_.seekg(off, dir);
        // Drops the buffered block, as it no longer belongs to the new position. The next read
        // fills it again from the file and is counted again.
        setg(buffer_, buffer_, buffer_);
        return in_ ? pos_type(in_.tellg()) : pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    std::ifstream in_;
    std::shared_ptr<std::atomic<uint64_t>> count_;
    // Reads are counted per block, so fetching a few bytes can add up to 4096 to the counter.
    char buffer_[4096];
};

struct CountingReads final : IDecryptionServices {
    // Stays with the service and is shared by all the streams it opens, so the counts of several
    // reads add up until a test resets it.
    std::shared_ptr<std::atomic<uint64_t>> bytes = std::make_shared<std::atomic<uint64_t>>(0);
    uint64_t LoadFromFileOffset(const BundleFileInfo&) override { return BundleFormat::kDataOffset; }
    std::vector<uint8_t> LoadFromMemory(const BundleFileInfo&) override { return {}; }
    std::unique_ptr<std::istream> LoadFromStream(const BundleFileInfo& info) override {
        struct Stream : std::istream {
            // The base gets the raw pointer before the member takes ownership; moving a unique_ptr
            // doesn't move the buffer, so the pointer stays valid for the stream's life.
            explicit Stream(std::unique_ptr<CountingFileBuf> b) : std::istream(b.get()), buf(std::move(b)) {}
            std::unique_ptr<CountingFileBuf> buf;
        };
        auto buf = std::make_unique<CountingFileBuf>(info.FilePath, bytes);
        // Reports a file that can't be opened by a null stream, so it isn't mistaken for an empty
        // bundle.
        if (!buf->IsOpen()) return nullptr;
        return std::make_unique<Stream>(std::move(buf));
    }
    uint32_t GetManagedReadBufferSize() override { return 1024; }
};

// Until the coarse clock, which stamps file changes, has passed the file's last change.
void WaitUntilSettled(const fs::path& file) {
    struct stat st {};
    // An ASSERT in a void helper ends only the helper; the test that called it goes on.
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        // Strictly later, compared by seconds and then nanoseconds. A change within the same clock
        // tick would get the same stamp as the one before and couldn't be told apart by it.
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A load reads the asked entry of a bundle, not the whole bundle, with every check of the bundle
// kept: a cached bundle changed in place after a load is refused at the next one.
TEST_F(AssetPackage, ASmallAssetIsReadWithoutItsWholeBundle) {
    // Puts all files into the single "0.bundle", so the small entry shares its bundle with about
    // four megabytes of others.
    kit.oneBundle = true;
    kit.files.clear();
    for (int i = 0; i < 63; ++i)
        kit.files.push_back({"Large/" + std::to_string(i) + ".bin", EntryKind::RawFile,
                             std::string(64 * 1024, static_cast<char>('a' + i % 26))});
    kit.files.push_back({"Small/asset.bin", EntryKind::RawFile, "small asset"});
    // The fixture has already built the default package, so the changed list takes effect only
    // after building again.
    kit.Make();
    kit.WriteBuiltin(tmp.Path() / "streaming");
    const auto& bundle = kit.contents.bundles.at("0.bundle");
    const uint64_t bundleSize = bundle.size();

    for (PlayMode mode : {PlayMode::OfflinePlayMode, PlayMode::HostPlayMode}) {
        SCOPED_TRACE(mode == PlayMode::OfflinePlayMode ? "built-in copy" : "cached copy");
        PackageManager::DestroyPackage("DefaultPackage");
        auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
        auto service = std::make_shared<CountingReads>();
        auto p = Params(mode);
        p.decryptionServices = service;
        ASSERT_TRUE(Wait(pkg->InitializeAsync(p)));
        fs::path cached = pkg->CacheFolder() / "0.bundle";
        // With a copy in the cache, host mode reads that one, and the same checks run on both
        // places.
        if (mode == PlayMode::HostPlayMode) WriteFileAtomic(cached, bundle);
        // Must come before the first load, so that a later change of the file is sure to get a
        // newer stamp.
        WaitUntilSettled(mode == PlayMode::HostPlayMode
                             ? cached
                             : PackageTree::BuiltinFolder(tmp.Path() / "streaming", "DefaultPackage") / "0.bundle");
        // The first load checks the bundle (a cached one against the manifest, all of it).
        auto first = pkg->LoadRawFileSync("Small/asset.bin");
        ASSERT_EQ(first.Status(), OperationStatus::Succeed) << first.LastError();
        first.Release();
        *service->bytes = 0;
        // The counter was reset after the first load, so it now holds only what a repeated load
        // reads.
        auto small = pkg->LoadRawFileSync("Small/asset.bin");
        ASSERT_EQ(small.Status(), OperationStatus::Succeed) << small.LastError();
        EXPECT_EQ(small.GetRawFileText(), "small asset");
        small.Release();
        // A sixteenth of the bundle is roughly 258000 bytes, about four of the 63 large files.
        // This leaves room for reading the entries' headers in blocks but not for reading the
        // whole bundle.
        EXPECT_LT(service->bytes->load(), bundleSize / 16) << "of " << bundleSize;

        // Every entry comes back whole and in its place.
        for (int i = 0; i < 63; i += 9) {
            auto large = pkg->LoadRawFileSync("Large/" + std::to_string(i) + ".bin");
            ASSERT_EQ(large.Status(), OperationStatus::Succeed) << large.LastError();
            EXPECT_EQ(large.GetRawFileText(), std::string(64 * 1024, static_cast<char>('a' + i % 26)));
            large.Release();
        }
        auto missing = pkg->LoadRawFileSync("Small/other.bin");
        EXPECT_EQ(missing.Status(), OperationStatus::Failed);
        missing.Release();

        if (mode == PlayMode::HostPlayMode) {
            // One byte of a large entry changed in place: same file, same size.
            {
                // Opening for both reading and writing keeps the existing content; a plain output
                // stream would empty the file. The block closes the stream, so the byte is on file
                // before the next load.
                std::fstream f(cached, std::ios::binary | std::ios::in | std::ios::out);
                f.seekp(static_cast<std::streamoff>(bundleSize / 2));
                // The large files consist of the letters a to z, so this character is sure to
                // differ from the one it replaces.
                f.put('!');
            }
            auto again = pkg->LoadRawFileSync("Small/asset.bin");
            // The asked entry itself is untouched, yet the load fails, because the whole cached
            // bundle must match the manifest again after a change.
            EXPECT_EQ(again.Status(), OperationStatus::Failed);
            EXPECT_NE(again.LastError().find("does not match the manifest"), std::string::npos) << again.LastError();
            again.Release();
        }
    }
}

// A service stream that cannot seek is read whole, with the same checks.
TEST_F(AssetPackage, AServiceStreamThatCannotSeekIsReadWhole) {
    struct OneWay final : IDecryptionServices {
        // Seeking isn't overridden, and the standard stream buffer's own version reports failure,
        // which makes this a forward-only stream.
        struct Buf final : std::streambuf {
            // The read area points into the member and not into the parameter, whose text has been
            // moved away by then.
            explicit Buf(std::string b) : bytes(std::move(b)) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
            std::string bytes;
        };
        struct Stream : std::istream {
            // The buffer member doesn't exist yet when the base is built, so the base starts
            // without one. Setting it afterwards also clears the error state that a stream without
            // a buffer begins with.
            explicit Stream(std::string bytes) : std::istream(nullptr), buf(std::move(bytes)) { rdbuf(&buf); }
            Buf buf;
        };
        uint64_t LoadFromFileOffset(const BundleFileInfo&) override { return BundleFormat::kDataOffset; }
        std::vector<uint8_t> LoadFromMemory(const BundleFileInfo&) override { return {}; }
        std::unique_ptr<std::istream> LoadFromStream(const BundleFileInfo& info) override {
            std::ifstream in(info.FilePath, std::ios::binary);
            return std::make_unique<Stream>(std::string{std::istreambuf_iterator<char>(in), {}});
        }
        uint32_t GetManagedReadBufferSize() override { return 1024; }
    };
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    auto p = Params(PlayMode::HostPlayMode);
    p.decryptionServices = std::make_shared<OneWay>();
    ASSERT_TRUE(Wait(pkg->InitializeAsync(p)));
    // The cache has no bundle yet, so this first load takes the built-in copy through the service.
    auto raw = pkg->LoadRawFileSync("Pictures/dot.bin");
    ASSERT_EQ(raw.Status(), OperationStatus::Succeed) << raw.LastError();
    EXPECT_EQ(raw.GetRawFileText(), std::string("\x89PNG\0\1", 6));
    raw.Release();
    auto bytes = kit.contents.bundles.at("2.bundle");
    bytes.back() ^= 1;
    // From now on the cached copy is used, which shows that reading the stream whole keeps the
    // check against the manifest.
    WriteFileAtomic(pkg->CacheFolder() / "2.bundle", bytes);
    auto damaged = pkg->LoadRawFileSync("Pictures/dot.bin");
    EXPECT_EQ(damaged.Status(), OperationStatus::Failed);
    EXPECT_NE(damaged.LastError().find("does not match the manifest"), std::string::npos) << damaged.LastError();
    damaged.Release();
}

TEST_F(AssetPackage, UnsafeAddressIsRefused) {
    for (const auto& f : kit.files) WriteFile(tmp.Path() / "loose" / f.address, f.bytes);
    // The file really exists one level above the loose folder, so the failure comes from refusing
    // the address and not from a missing file.
    WriteFile(tmp.Path() / "secret.txt", "secret");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(Params(PlayMode::EditorSimulateMode))));
    auto h = pkg->LoadRawFileSync("../secret.txt");
    EXPECT_EQ(h.Status(), OperationStatus::Failed);
    // A failed handle gives empty text instead of the file's content.
    EXPECT_EQ(h.GetRawFileText(), "");
}

TEST_F(AssetPackage, ClearCacheKeepsManifestsAndTheActiveBundles) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(Params(PlayMode::HostPlayMode))));
    fs::path cache = pkg->CacheFolder();
    WriteFileAtomic(cache / "0.bundle", kit.contents.bundles.at("0.bundle"));
    // No entry of the active manifest has this name, which is what makes it unused; "0.bundle"
    // belongs to the manifest and stays.
    WriteFileAtomic(cache / "old.bundle", std::string_view("old"));
    auto op = pkg->ClearCacheFilesAsync(ClearCacheMode::ClearUnusedBundleFiles);
    ASSERT_TRUE(Wait(op));
    EXPECT_EQ(op->Status(), OperationStatus::Succeed);
    EXPECT_TRUE(fs::exists(cache / "0.bundle"));
    EXPECT_FALSE(fs::exists(cache / "old.bundle"));
    // Written to the cache during initialisation. It isn't a bundle, so the clearing leaves it
    // alone.
    EXPECT_TRUE(fs::exists(cache / ("DefaultPackage_" + kit.crc + ".manifest")));
    ASSERT_TRUE(Wait(pkg->ClearCacheFilesAsync(ClearCacheMode::ClearAllBundleFiles)));
    // The second mode removes the bundles of the active manifest too.
    EXPECT_FALSE(fs::exists(cache / "0.bundle"));
}

}  // namespace

namespace {
TEST_F(AssetPackage, AsyncTemplateStaysUntilReleased) {
    kit.WriteBuiltin(tmp.Path() / "streaming");
    auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(Params(PlayMode::OfflinePlayMode))));
    auto h = pkg->LoadAssetAsync("Prefabs/Card.prefab");
    ASSERT_TRUE(Pump([&] { return h.IsDone(); }));
    ASSERT_EQ(h.Status(), OperationStatus::Succeed) << h.LastError();
    Engine::Handle<Engine::GameObject> weak(h.GetAssetObject<Engine::GameObject>());
    EXPECT_TRUE(weak);
    // Several frames pass while the handle is held, so the per-frame clean-up must not take a
    // template that was loaded asynchronously.
    Frame(3);
    EXPECT_TRUE(weak);
    h.Release();
    // After the release one frame is enough to remove it.
    Frame();
    EXPECT_FALSE(weak);
}
}  // namespace

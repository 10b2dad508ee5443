/*
 * Boots the startup stage from end to end in a temporary folder, with a loopback HTTP server and a
 * fake Java host, and checks where each boot ends up. A Road describes one boot: what goes wrong
 * and what must follow. For each road the test lays out the files, may run a first online boot to
 * fill the cache, damages that cache if asked, sets the server's rules and boots, then compares
 * the Outcome with the Road. A second test repeats one boot many times and watches the heap use of
 * libcrypto.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge/NativeBridge.h"
#include "engine/assets/Integrity.h"
#include "engine/assets/PackageManager.h"
#include "engine/assets/PackageTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reachability.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TestAccess.h"
#include "startup/GlobalGameConfig.h"
#include "startup/StartUp.h"
#include "startup/WebTools.h"
#include "support/CryptoHeapCount.h"
#include "support/EngineTest.h"
#include "support/FakeJava.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
namespace A = Engine::Assets;
namespace J = Engine::Java;
using Corvalo::StartUp;
using VornTest::HttpRule;
using VornTest::HttpTestServer;

namespace {

constexpr const char* kQuery = "/api/cv/version/unity/version";
constexpr const char* kStartScene = "Scenes/Start.scene";
const std::string kPackage = VORN_SAMPLE_PACKAGE;
const std::string kVersion = VORN_SAMPLE_VERSION;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Finds a file whose name has a varying middle part, such as a bundle with a hash between
// "Pictures_" and ".bundle". The size check keeps the subtraction from wrapping for names shorter
// than the suffix. The suffix must end the name, so ".manifest" does not match a ".manifest.sig"
// file. With no match the result is empty; with several it is whichever the directory lists first,
// so callers need a pattern that fits one file.
std::string FileLike(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0 && n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            return n;
    }
    return {};
}

// Both values are pasted in without escaping, so they must not contain quotes or backslashes.
std::string Answer(const std::string& manifest, const std::string& base) {
    return R"({"data":{"unity_version":{"version":"1","platform":"android","index_file":")" + manifest +
           R"(","resource_base_url":")" + base + R"(","description":null},"scene_version":[]},"code":200,"error":"","timestamp":1})";
}

enum class Builtin { Full, None, Partial };   // Partial: no pictures bundle, no copy under the server's version
// What is done to the cache of the first boot before the second.
enum class CacheDamage {
    None, ManifestTruncated, ManifestEmpty, ManifestGarbage, RecordTruncated, RecordEmpty, RecordGarbage,
    SignatureZero, SignatureGarbage, SignatureMissing, ManifestEditedKeepingItsSignature
};
// What the server does wrong. Garbage and FirstFails concern the version query; the others concern
// the package files. All but BadSignature are server rules that leave the files on disk alone.
enum class Fault { None, Garbage, FirstFails, Bundle500, BundleTampered, BadSignature, VersionFile404 };

// The defaults describe an online boot that succeeds with a full built-in copy and stores version
// 1.0.0. A row of the table therefore sets just what differs from that.
struct Road {
    explicit Road(const char* n) : name(n) {}
    const char* name;
    bool network = true;
    // With 5 the host's answer includes the server address; any other number sends the first four
    // values alone.
    int appInfoItems = 5;
    Fault fault = Fault::None;
    std::string manifest = "Manifest_DefaultPackage_1.0.0";
    Builtin builtin = Builtin::Full;
    bool storedBefore = false;  // an online boot ran in the same folder first
    std::string planted;        // a stored version written into the preferences before the boot
    CacheDamage damage = CacheDamage::None;

    // What must follow.
    std::size_t requests = 1;
    std::optional<A::PlayMode> playMode = A::PlayMode::HostPlayMode;  // nullopt: no package
    std::string version = "1.0.0";
    // Covers the assembly, the start scene and the load-complete call together: all of them or
    // none.
    bool loaded = true;
    std::string stored = "1.0.0";
    int fallbacks = 0;
    int initFailedReports = 0;
    // Progress reports: none, or some ending in the final 1.0; a download that fails part-way may
    // or may not have reported before it failed, depending on how long it took.
    enum class Progress { None, Final, Either } progress = Progress::None;
    std::vector<std::string> errorsHolding;  // each must be part of some error line
};

// One boot in a folder of its own: the sample package served by a loopback server, a fake host.
class E2eBootRoads : public VornTest::EngineTest {
protected:
    void SetUp() override { Reset(); }
    // Reset() does not touch the paths or the reachability override that Boot() sets, so they are
    // cleared here, or later tests in the process would inherit them.
    void TearDown() override {
        Reset();
        Engine::Paths::Reset();
        Engine::TestAccess::ClearReachabilityOverride();
    }
    // The road, the request header and the server path are static, so they are cleared by hand in
    // addition to the engine. Files on disk are left alone, which is what lets a second boot find
    // the cache and preferences of the first.
    void Reset() {
        ResetEngine();
        StartUp::SetPackageRoad(nullptr);
        Corvalo::Network::WebTools::RequestHeader.reset();
        Corvalo::GlobalGameConfig::ServerPath.clear();
    }

    void Lay(const fs::path& root, Builtin builtin) {
        // The folder has to match the URLs: the host reports app version 1.2.0, and Serve() places
        // its rules under /1.2.0/Android/.
        fs::path www = root / "www" / "1.2.0" / "Android";
        fs::create_directories(www);
        fs::copy(VORN_SAMPLE_SERVER_DIR, www, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::path streaming = root / "streaming";
        fs::create_directories(streaming);
        if (builtin != Builtin::None)
            fs::copy(VORN_SAMPLE_BUILTIN_DIR, streaming, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (builtin == Builtin::Partial) {
            fs::path pkg = streaming / "BuildinFiles" / kPackage;
            fs::remove(pkg / FileLike(pkg, "Pictures_", ".bundle"));
            fs::remove(pkg / (kPackage + "_" + kVersion + ".version"));
        }
    }

    struct Outcome {
        std::size_t requests = 0;
        std::optional<A::PlayMode> playMode;
        std::string version;
        bool assemblyLoaded = false;
        bool startScene = false;
        int loadComplete = 0;
        std::vector<J::FakeCall> updateErrors;
        std::vector<J::FakeCall> progress;
        std::vector<std::string> errors;
        std::string stored;
    };

    // Runs one boot to its end and returns a copy of what can be observed. The order matters:
    // reset first, then paths, preferences, network state and the host's replies, and last the
    // StartUp component, because the frames that follow already use all of these.
    Outcome Boot(const fs::path& root, const Road& road, HttpTestServer& server) {
        Reset();
        Engine::Paths::SetStreamingAssetsPath((root / "streaming").string());
        Engine::Paths::SetPersistentDataPath((root / "persistent").string());
        Engine::Paths::SetDataPath(root.string());
        Engine::Prefs::SetFilePath((root / "persistent" / "prefs.json").string());
        Engine::Reachability::Set(road.network ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                               : Engine::NetworkReachability::NotReachable);
        A::PackageManager::SetManifestPublicKey(ReadText(VORN_SAMPLE_PUBLIC_KEY));

        VornTest::FakeJava java;
        // The values are device, version, channel, app version and server address, in the order
        // the PhoneAppInfo constructor takes them.
        std::string items = R"("Pixel 9","5.0.1","store","1.2.0")";
        if (road.appInfoItems == 5) items += ",\"" + server.Url("/") + "\"";
        java->Reply(VornTest::FakeJava::kHostClass, "unityGetAppInfo", J::Value(R"({"Params":[)" + items + "]}"));
        fs::path streaming = root / "streaming";
        // Answers from the real streaming folder, so a file that Lay() removed is reported as
        // absent. The error code overload keeps a bad path from throwing inside the callback.
        java->Reply(VornTest::FakeJava::kHostClass, "CheckAssetExist", [streaming](const J::FakeCall& c) -> J::Value {
            std::error_code ec;
            return fs::is_regular_file(streaming / *c.args.at(0).AsText(), ec);
        });

        VornTest::LogCapture log;
        Corvalo::NativeBridge::Instance();
        Engine::GameObject::Create("StartUp")->AddComponent<StartUp>();
        // Lines that a boot can survive, such as "FallbackToLocal!!!" or "CheckForUpdate Error!",
        // are deliberately not among the endings. Treating them as an end would cut off the local
        // boot that follows and record its outcome too early.
        auto finished = [&] {
            // Every way a boot ends: the stage reports loaded, or a line says where it stopped.
            static const char* const ends[] = {"GetAppInfo Error!", "InitPackage Failed!", "InitPackage Error!",
                                               "AppInitDataConfigs Error!", "LoadAssembly Error!", "LoadScene Error!",
                                               "InitApp Error!"};
            for (const auto& e : log.Errors())
                for (const char* end : ends)
                    if (e.find(end) != std::string::npos) return true;
            return !java->Calls("unityLoadComplete").empty();
        };
        // Bounds a boot that reaches none of its endings. The outcome is then read as it stands
        // and judged by the caller's checks.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!finished() && std::chrono::steady_clock::now() < deadline) {
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // A few more frames, so that a report or error line repeated after the end is counted too.
        Frame(3);

        Outcome o;
        o.requests = server.RequestCount(kQuery);
        // With no package the play mode stays empty and the version blank, which is what the road
        // with four host items expects.
        if (A::ResourcePackage* p = A::PackageManager::GetPackage(kPackage)) {
            o.playMode = p->GetPlayMode();
            o.version = p->PackageVersion();
            o.assemblyLoaded = p->isAssemblyLoaded;
        }
        o.startScene = Engine::SceneManager::GetActiveScene().name() == kStartScene;
        o.loadComplete = static_cast<int>(java->Calls("unityLoadComplete").size());
        o.updateErrors = java->Calls("unityUpdateError");
        o.progress = java->Calls("unityResourcesUpdate");
        o.errors = log.Errors();
        o.stored = Engine::Prefs::GetString(kPackage, "");
        // Comes after everything has been copied into the outcome, since it resets the engine that
        // holds the package, the scene and the preferences.
        Reset();
        return o;
    }

    // Called before each boot with a different road. Clearing the rules first keeps a fault from
    // outlasting its road, and the version answer is set again because it contains the road's
    // manifest name.
    void Serve(HttpTestServer& server, const fs::path& root, const Road& road) {
        server.ClearRules();
        server.ServeFolder(root / "www");
        std::string base = server.Url("/");
        HttpRule answer;
        answer.body = road.fault == Fault::Garbage ? std::string("<html>busy</html>") : Answer(road.manifest, base);
        // The first query fails and the second gets the answer, hence the 2 requests this road
        // expects.
        if (road.fault == Fault::FirstFails) answer.failFirst = 1;
        server.SetRule(kQuery, answer);
        fs::path www = root / "www" / "1.2.0" / "Android";
        std::string prefix = "/1.2.0/Android/";
        HttpRule rule;
        switch (road.fault) {
            case Fault::Bundle500:
                rule.status = 500;
                server.SetRule(prefix + FileLike(www, "Pictures_", ".bundle"), rule);
                break;
            case Fault::BundleTampered:
                // The bundle is delivered with altered content instead of an error status, so the
                // boot has to notice the change from the bytes themselves.
                rule.corruptOffset = 40;
                server.SetRule(prefix + FileLike(www, "Pictures_", ".bundle"), rule);
                break;
            case Fault::BadSignature: {
                fs::path sig = www / FileLike(www, kPackage + "_", ".manifest.sig");
                std::string bytes = ReadText(sig);
                // Flips one bit and keeps the length, so the signature is well sized but wrong.
                // This edits the file in the served folder; a second call on the same folder would
                // flip the bit back. The table gives each road a folder of its own and makes this
                // call once.
                bytes[5] = static_cast<char>(bytes[5] ^ 0x01);
                std::ofstream(sig, std::ios::binary | std::ios::trunc) << bytes;
                break;
            }
            case Fault::VersionFile404:
                rule.status = 404;
                server.SetRule(prefix + kPackage + "_" + kVersion + ".version", rule);
                break;
            default:
                break;
        }
    }

    static void Damage(const fs::path& root, CacheDamage damage) {
        // Leaves early because without a first boot there is no cache folder, and listing it below
        // would throw.
        if (damage == CacheDamage::None) return;
        fs::path cache = root / "persistent" / "PackageCache" / kPackage;
        fs::path record = cache / A::PackageTree::VersionRecordFileName(kPackage, "1.0.0");
        fs::path manifest = cache / FileLike(cache, kPackage + "_", ".manifest");
        fs::path signature = manifest.string() + ".sig";
        auto write = [](const fs::path& p, const std::string& bytes) {
            std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        };
        const std::string garbage = "\x89garbage{\"crc\":";
        switch (damage) {
            case CacheDamage::None:
                break;
            case CacheDamage::ManifestTruncated: write(manifest, ReadText(manifest).substr(0, 40)); break;
            case CacheDamage::ManifestEmpty: write(manifest, ""); break;
            case CacheDamage::ManifestGarbage: write(manifest, garbage); break;
            case CacheDamage::RecordTruncated: write(record, ReadText(record).substr(0, 9)); break;
            case CacheDamage::RecordEmpty: write(record, ""); break;
            case CacheDamage::RecordGarbage: write(record, garbage); break;
            // Keeps the original length, so a check of the size alone would not catch it.
            case CacheDamage::SignatureZero: write(signature, std::string(ReadText(signature).size(), '\0')); break;
            case CacheDamage::SignatureGarbage: write(signature, garbage); break;
            case CacheDamage::SignatureMissing: fs::remove(signature); break;
            // Builds a forgery in which everything agrees except the signature. One letter of the
            // start scene's path changes case, the manifest is saved under the name for its new
            // CRC, the old signature is copied beside it, and the record is pointed at the new
            // CRC. The signature check is then what has to refuse it.
            case CacheDamage::ManifestEditedKeepingItsSignature: {
                // Another manifest under its own CRC, named by the record, beside the old signature.
                std::string bytes = ReadText(manifest);
                std::size_t at = bytes.find(kStartScene);
                if (at == std::string::npos) throw std::runtime_error("no start scene in the manifest");
                bytes[at] = 's';
                // The stem is the package name, an underscore and the CRC, so skipping the name's
                // length plus one leaves the CRC.
                std::string oldCrc = manifest.stem().string().substr(kPackage.size() + 1);
                std::string newCrc = A::Crc32Text(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
                write(cache / A::PackageTree::ManifestFileName(kPackage, newCrc), bytes);
                fs::copy_file(signature, cache / A::PackageTree::SignatureFileName(kPackage, newCrc));
                std::string text = ReadText(record);
                // If the record did not contain the old CRC, find() would give npos and replace()
                // would throw, so the test cannot go on with an unedited record.
                text.replace(text.find(oldCrc), oldCrc.size(), newCrc);
                write(record, text);
                break;
            }
        }
    }

    // Compares whole lines, unlike errorsHolding, which accepts a part of a line.
    static int Count(const std::vector<std::string>& lines, const std::string& text) {
        int n = 0;
        for (const auto& l : lines) n += l == text;
        return n;
    }
};

TEST_F(E2eBootRoads, Table) {
    std::vector<Road> roads;
    auto add = [&](Road r) { roads.push_back(std::move(r)); };
    {
        Road r("no network, nothing stored");
        r.network = false;
        r.requests = 0;
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.stored = "";
        add(r);
    }
    {
        // The first boot downloads what the partial built-in copy lacks and stores 1.0.0. The
        // second must start in host mode from that cache without a single version query.
        Road r("no network, a stored version");
        r.network = false;
        r.builtin = Builtin::Partial;
        r.storedBefore = true;
        r.requests = 0;
        add(r);
    }
    // Two of these would lead out of the package folder or into a subfolder if used in a file
    // name, and the third contains the underscore that separates package and version. The value
    // must be refused, removed from the preferences and followed by a normal offline boot.
    for (const char* unsafe : {"../../escape", "a/b", "1_2"}) {
        Road r("no network, an unsafe stored version");
        r.network = false;
        r.planted = unsafe;
        r.requests = 0;
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.stored = "";
        r.errorsHolding = {std::string("PackageVersion Error! unusable stored version: ") + unsafe};
        add(r);
    }
    // With no network and no built-in copy the cache is the sole source, so refusing it must end
    // the boot: one fallback, one report to the host. The stored version keeps its default
    // expectation of 1.0.0, so the failure does not erase it.
    for (CacheDamage damage : {CacheDamage::ManifestTruncated, CacheDamage::ManifestEmpty, CacheDamage::ManifestGarbage,
                               CacheDamage::RecordTruncated, CacheDamage::RecordEmpty, CacheDamage::RecordGarbage,
                               CacheDamage::SignatureZero, CacheDamage::SignatureGarbage,
                               CacheDamage::SignatureMissing, CacheDamage::ManifestEditedKeepingItsSignature}) {
        // Nothing usable is left: the host hears the boot fail.
        Road r("no network, a damaged cache and no built-in copy");
        r.network = false;
        r.builtin = Builtin::None;
        r.storedBefore = true;
        r.damage = damage;
        r.requests = 0;
        r.loaded = false;
        r.fallbacks = 1;
        r.initFailedReports = 1;
        r.errorsHolding = {"the cached version 1.0.0 is not used", "has no active manifest"};
        add(r);
    }
    // No progress is expected here although the first boot had to download: the bundles are still
    // in the cache, and just the refused version files are fetched again.
    for (CacheDamage damage : {CacheDamage::RecordGarbage, CacheDamage::SignatureZero,
                               CacheDamage::ManifestEditedKeepingItsSignature}) {
        // Online, the refused cache is fetched again and the boot completes.
        Road r("online, a damaged cache");
        r.builtin = Builtin::None;
        r.storedBefore = true;
        r.damage = damage;
        add(r);
    }
    {
        Road r("garbage from the version server");
        r.fault = Fault::Garbage;
        // All four queries get the same unusable body before the boot falls back to the built-in
        // package.
        r.requests = 4;
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.stored = "";
        r.fallbacks = 1;
        add(r);
    }
    {
        Road r("a valid answer on the second request");
        r.fault = Fault::FirstFails;
        r.requests = 2;
        add(r);
    }
    {
        Road r("online with downloads");
        r.builtin = Builtin::None;
        r.progress = Road::Progress::Final;
        add(r);
    }
    {
        Road r("zero files to download");
        add(r);
    }
    {
        // Both attempts fail: the version file answers 404, and the fallback has no built-in copy
        // to open. The package left behind is the offline one, which is why the play mode and
        // version are those of the fallback although nothing was loaded.
        Road r("failing initialisation after the fallback");
        r.builtin = Builtin::None;
        r.fault = Fault::VersionFile404;
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.loaded = false;
        r.stored = "";
        r.fallbacks = 1;
        r.initFailedReports = 1;
        add(r);
    }
    {
        // The built-in copy lacks the pictures bundle as well, yet the fallback still loads the
        // start scene. The failed version must not be stored, or the next boot would try it as the
        // stored one.
        Road r("a download failing on first launch");
        r.builtin = Builtin::Partial;
        r.fault = Fault::Bundle500;
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.stored = "";
        r.fallbacks = 1;
        r.errorsHolding = {"Download Pictures_"};
        r.progress = Road::Progress::Either;
        add(r);
    }
    {
        Road r("a tampered bundle");
        r.builtin = Builtin::Partial;
        r.fault = Fault::BundleTampered;
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.stored = "";
        r.fallbacks = 1;
        r.errorsHolding = {"Download Pictures_"};
        r.progress = Road::Progress::Either;
        add(r);
    }
    {
        Road r("a bad manifest signature");
        r.builtin = Builtin::None;
        r.fault = Fault::BadSignature;
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.loaded = false;
        r.stored = "";
        r.fallbacks = 1;
        r.initFailedReports = 1;
        r.errorsHolding = {"signature"};
        add(r);
    }
    {
        // Version 2.0.0 cannot be started, so the boot falls back. With a stored version it
        // returns to 1.0.0 in host mode, not to the built-in package, and the preferences keep
        // 1.0.0.
        Road r("a new version failing with a stored one: the stored version boots");
        r.builtin = Builtin::Partial;
        r.storedBefore = true;
        r.manifest = "Manifest_DefaultPackage_2.0.0";
        r.fallbacks = 1;
        add(r);
    }
    {
        // The answer itself is valid, so it is not asked for again: one request, then the
        // fallback.
        Road r("a manifest name of 2 parts");
        r.manifest = "Manifest_DefaultPackage";
        r.playMode = A::PlayMode::OfflinePlayMode;
        r.version = "buildin";
        r.stored = "";
        r.fallbacks = 1;
        r.errorsHolding = {"CheckForUpdate Error! unusable manifest name: Manifest_DefaultPackage"};
        add(r);
    }
    {
        Road r("a manifest name of 4 parts");
        r.manifest = "Manifest_DefaultPackage_1.0.0_extra";
        add(r);
    }
    {
        Road r("a host answer with 4 items");
        r.appInfoItems = 4;
        r.requests = 0;
        r.playMode = std::nullopt;
        r.version = "";
        r.loaded = false;
        r.stored = "";
        r.errorsHolding = {"GetAppInfo Error! "};
        add(r);
    }

    for (const Road& road : roads) {
        // The damage number tells apart the rows that share one name.
        SCOPED_TRACE(std::string(road.name) + " #" + std::to_string(static_cast<int>(road.damage)));
        VornTest::TempDir dir;
        Lay(dir.Path(), road.builtin);
        HttpTestServer server;
        // An ordinary online boot fills the cache and the preferences in the same folder. Its
        // outcome is asserted, as the road below means nothing without it, and the server's log is
        // cleared so that requests counts the second boot alone.
        if (road.storedBefore) {
            Road first("first");
            Serve(server, dir.Path(), first);
            Outcome o = Boot(dir.Path(), first, server);
            ASSERT_TRUE(o.startScene);
            ASSERT_EQ(o.stored, "1.0.0");
            server.ClearLog();
        }
        Damage(dir.Path(), road.damage);
        if (!road.planted.empty()) {
            // Boot() resets the engine before it points the preferences at this file, so the
            // planted value has to be saved to disk and not just set.
            Engine::Prefs::SetFilePath((dir.Path() / "persistent" / "prefs.json").string());
            Engine::Prefs::SetString(kPackage, road.planted);
            ASSERT_TRUE(Engine::Prefs::Save());
        }
        Serve(server, dir.Path(), road);
        Outcome o = Boot(dir.Path(), road, server);

        EXPECT_EQ(o.requests, road.requests);
        EXPECT_EQ(o.playMode, road.playMode);
        EXPECT_EQ(o.version, road.version);
        EXPECT_EQ(o.assemblyLoaded, road.loaded);
        EXPECT_EQ(o.startScene, road.loaded);
        EXPECT_EQ(o.loadComplete, road.loaded ? 1 : 0);
        EXPECT_EQ(o.stored, road.stored);
        EXPECT_EQ(Count(o.errors, "FallbackToLocal!!!"), road.fallbacks);
        ASSERT_EQ(o.updateErrors.size(), static_cast<std::size_t>(road.initFailedReports));
        for (const auto& call : o.updateErrors) {
            EXPECT_EQ(call.args.at(0).AsInt(), 404);
            EXPECT_EQ(call.args.at(1).AsText(), "local");
            EXPECT_EQ(call.args.at(2).AsText(), "InitPackage Failed!");
        }
        // Final wants the last report to be 1.0 and to be the single one with that value. Either
        // matches neither branch, so nothing is checked for it.
        if (road.progress == Road::Progress::Final) {
            ASSERT_FALSE(o.progress.empty());
            EXPECT_EQ(o.progress.back().args.at(0).AsFloat(), 1.0f);
            EXPECT_NE(o.progress.back().args.at(1).AsText()->find("MB/"), std::string::npos);
            EXPECT_EQ(std::count_if(o.progress.begin(), o.progress.end(),
                                    [](const J::FakeCall& c) { return c.args.at(0).AsFloat() == 1.0f; }),
                      1);
        } else if (road.progress == Road::Progress::None) {
            EXPECT_TRUE(o.progress.empty());
        }
        for (const std::string& text : road.errorsHolding) {
            bool found = false;
            for (const auto& e : o.errors) found |= e.find(text) != std::string::npos;
            EXPECT_TRUE(found) << text;
        }
        if (road.loaded) {
            // The search is case-sensitive: "Download Pictures_" has a small l and
            // "FallbackToLocal!!!" has "Local", so the lines of a survived fallback pass, while
            // "LoadScene Error!" would not.
            for (const auto& e : o.errors) EXPECT_EQ(e.find("Load"), std::string::npos) << e;
        }
    }
}

// Runs this one test again in a child process started with `environment` added; its exit code.
int RunThisTestInAChild(const std::string& environment) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env = {environment};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // Filled once env is complete: the pointers refer into its strings, and growing the vector
    // afterwards could move them. The list and the arguments are ready before fork(), so the child
    // does nothing but call execve().
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        execve(self.c_str(), argv, envp.data());
        // Reached when execve() fails. _exit() skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A host may boot the stage many times in one process: what libcrypto keeps on the heap (the
// cipher for the module, the key for the manifest signature, their contexts) levels off. Counted
// by libcrypto's own allocator hooks, which a child sets up before its first allocation.
TEST_F(E2eBootRoads, LibcryptoHeapLevelsOffOverRepeatedBoots) {
    // The parent has no such variable, so it starts the child and judges it by its exit code. The
    // child finds the variable set and goes on to the real test, which also stops it from starting
    // another child.
    if (!std::getenv(VornTest::CryptoHeapCount::kEnvironment)) {
        EXPECT_EQ(RunThisTestInAChild(std::string(VornTest::CryptoHeapCount::kEnvironment) + "=1"), 0);
        return;
    }
    ASSERT_TRUE(VornTest::CryptoHeapCount::Counting()) << "libcrypto allocated before its hooks could be set";
    VornTest::TempDir dir;
    Lay(dir.Path(), Builtin::Full);
    HttpTestServer server;
    Road road("online, then from the cache");
    Serve(server, dir.Path(), road);
    // The first 50 boots may fill caches; their level is the baseline for the last 100. The
    // allowance of 4096 bytes is about 41 bytes a boot, so a steady growth of even 50 bytes a
    // boot, 5000 in all, would fail.
    std::size_t at50 = 0;
    for (int boot = 1; boot <= 150; ++boot) {
        Outcome o = Boot(dir.Path(), road, server);
        ASSERT_TRUE(o.startScene) << "boot " << boot;
        ASSERT_TRUE(o.assemblyLoaded) << "boot " << boot;
        if (boot == 50) at50 = VornTest::CryptoHeapCount::LiveBytes();
    }
    // Room for a cache that fills by chance, far below a kilobyte a boot.
    EXPECT_LE(VornTest::CryptoHeapCount::LiveBytes(), at50 + 4096) << "after boot 50: " << at50;
}

}  // namespace

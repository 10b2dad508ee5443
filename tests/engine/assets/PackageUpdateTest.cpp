/*
 * Runs package updates end to end against local HTTP servers: a version record leads to a signed
 * manifest, the manifest to bundle downloads, and the bundles to files read back from the cache.
 * The fixture builds and serves a small package, then hands the manager the public key that its
 * manifest must verify against. Tests bend one part of that path, through server rules, swapped
 * signatures or damaged cache files, and check the status, the error text, the request counts and
 * what is left on disk. Asynchronous work moves on only while frames are pumped, so results are
 * read after a wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/assets/AssetObjects.h"
#include "engine/assets/PackageManager.h"
#include "engine/EngineFixture.h"
#include "engine/PackageTestKit.h"
#include "support/HttpTestServer.h"
#include "support/NetTestHelpers.h"
#include "support/TempDir.h"

using namespace Engine::Assets;
namespace fs = std::filesystem;

namespace {

// Lets a test set just the fields it cares about in a short lambda; the others keep the defaults
// of HttpRule.
VornTest::HttpRule Rule(const std::function<void(VornTest::HttpRule&)>& set) {
    VornTest::HttpRule r;
    set(r);
    return r;
}

// Overwrites the first match in place, so the size and the offsets of all other bytes stay the
// same. The new text should be as long as the old one, as with "ab/x" and "../x", four bytes each:
// a shorter one would leave a tail of the old text, a longer one would run over the bytes behind
// it.
std::vector<uint8_t> Replace(std::vector<uint8_t> bytes, std::string_view from, std::string_view to) {
    auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(it, bytes.end()) << from;
    std::copy(to.begin(), to.end(), it);
    return bytes;
}

class NetPackageUpdate : public VornTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PackageManager::Initialize();
        kit.files = {{"Pictures/a.bin", EntryKind::RawFile, VornTest::PatternBytes(3000, 1)},
                     {"Pictures/b.bin", EntryKind::RawFile, VornTest::PatternBytes(5000, 2)},
                     {"Pictures/c.bin", EntryKind::RawFile, VornTest::PatternBytes(700, 3)}};
        // The package has to be built before WriteServer can put it into the folder that the
        // server hands out.
        kit.Make();
        kit.WriteServer(tmp.Path() / "server");
        server.ServeFolder(tmp.Path() / "server");
        PackageManager::SetManifestPublicKey(kit.keys.publicHex);
    }
    // The engine goes down first, so the server is still there for requests that are open during
    // the teardown.
    void TearDown() override {
        EngineTest::TearDown();
        server.Stop();
    }
    // True means that the operation finished, not that it succeeded: a failed one is done as well.
    // Callers therefore check Status() separately.
    bool Wait(const std::shared_ptr<AsyncOperation>& op) {
        return VornTest::PumpUntil([&] { return op->IsDone(); }, now);
    }
    // Creates the package in host play mode and waits until it is initialized. Without a fallback
    // address both roles go to the same server, so retries also show up in its request counts. The
    // checks are EXPECT because gtest's ASSERT macros need a function returning void; the package
    // is returned even after a failed check.
    ResourcePackage* Init(const std::string& fallback = {}) {
        auto* pkg = PackageManager::CreatePackage(kit.package, kit.version);
        InitializeParameters p;
        p.playMode = PlayMode::HostPlayMode;
        p.builtinRoot = tmp.Path() / "streaming";
        p.cacheRoot = tmp.Path() / "cache";
        p.defaultHostServer = server.Url("/");
        p.fallbackHostServer = fallback.empty() ? p.defaultHostServer : fallback;
        auto op = pkg->InitializeAsync(p);
        EXPECT_TRUE(Wait(op));
        EXPECT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
        return pkg;
    }
    // Turns the outcome into text: empty for success, otherwise the error. It asks for kit.crc, so
    // a test that needs another manifest version has to call UpdatePackageManifestAsync itself.
    std::string UpdateError(ResourcePackage* pkg) {
        auto op = pkg->UpdatePackageManifestAsync(kit.crc, 60);
        EXPECT_TRUE(Wait(op));
        return op->Status() == OperationStatus::Succeed ? "" : op->Error();
    }
    // Members are destroyed in reverse order, so the server is gone before the temporary folder it
    // serves from.
    VornTest::TempDir tmp;
    VornTest::PackageKit kit;
    VornTest::HttpTestServer server;
};

TEST_F(NetPackageUpdate, VersionManifestAndDownloadEndToEnd) {
    auto* pkg = Init();
    auto version = pkg->UpdatePackageVersionAsync(false, 60);
    ASSERT_TRUE(Wait(version));
    ASSERT_EQ(version->Status(), OperationStatus::Succeed) << version->Error();
    EXPECT_EQ(version->PackageVersion(), kit.crc);
    EXPECT_EQ(server.RequestCount("/DefaultPackage_v1.version"), 1u);
    // With false as the first argument the target is the bare path. With true, as in
    // VersionRecordFailures, the address carries a query after it.
    EXPECT_EQ(server.RequestsFor("/DefaultPackage_v1.version")[0].target, "/DefaultPackage_v1.version");

    EXPECT_EQ(UpdateError(pkg), "");
    fs::path cache = pkg->CacheFolder();
    EXPECT_TRUE(fs::exists(cache / ("DefaultPackage_" + kit.crc + ".manifest")));
    EXPECT_TRUE(fs::exists(cache / "DefaultPackage_v1.version"));
    ASSERT_NE(pkg->ActiveManifest(), nullptr);

    auto dl = pkg->CreateResourceDownloader({"buildin"}, 10, 3);
    ASSERT_EQ(dl->TotalDownloadCount(), 3);
    int64_t lastBytes = -1;
    int progressCalls = 0;
    // Collects each call instead of keeping a flag, so a second completion call would make the
    // comparison fail.
    std::vector<bool> over;
    // The callback refers to dl by reference. A copied shared pointer stored inside the
    // downloader's own callback would keep the downloader alive through itself.
    dl->AddProgressCallback([&](int32_t total, int32_t, int64_t totalBytes, int64_t bytes) {
        EXPECT_EQ(total, 3);
        EXPECT_EQ(totalBytes, dl->TotalDownloadBytes());
        lastBytes = bytes;
        ++progressCalls;
    });
    dl->AddErrorCallback([&](const std::string& f, const std::string& e) { ADD_FAILURE() << f << ": " << e; });
    dl->AddOverCallback([&](bool ok) { over.push_back(ok); });
    dl->BeginDownload();
    ASSERT_TRUE(Wait(dl));
    EXPECT_EQ(dl->Status(), OperationStatus::Succeed) << dl->Error();
    EXPECT_EQ(over, std::vector<bool>{true});
    EXPECT_GT(progressCalls, 0);
    EXPECT_EQ(lastBytes, dl->TotalDownloadBytes());
    EXPECT_EQ(dl->CurrentDownloadCount(), 3);
    auto h = pkg->LoadRawFileSync("Pictures/b.bin");
    ASSERT_EQ(h.Status(), OperationStatus::Succeed) << h.LastError();
    EXPECT_EQ(h.GetRawFileText(), VornTest::PatternBytes(5000, 2));
    // The same request now finds nothing to fetch, because the three bundles are already cached.
    EXPECT_EQ(pkg->CreateResourceDownloader({"buildin"}, 10, 3)->TotalDownloadCount(), 0);

    // The next start finds the cached version without a server.
    PackageManager::Destroy();
    PackageManager::Initialize();
    auto* again = PackageManager::CreatePackage(kit.package, kit.version);
    // No host address is set here, so the manifest and the file contents can only come from what
    // the first run stored.
    InitializeParameters p;
    p.playMode = PlayMode::HostPlayMode;
    p.cacheRoot = tmp.Path() / "cache";
    p.builtinRoot = tmp.Path() / "streaming";
    ASSERT_TRUE(Wait(again->InitializeAsync(p)));
    ASSERT_NE(again->ActiveManifest(), nullptr);
    EXPECT_EQ(again->LoadRawFileSync("Pictures/c.bin").GetRawFileText(), VornTest::PatternBytes(700, 3));
}

TEST_F(NetPackageUpdate, VersionRecordFailures) {
    auto* pkg = Init();
    server.SetRule("/DefaultPackage_v1.version", Rule([](auto& r) { r.body = "not a record"; }));
    auto op = pkg->UpdatePackageVersionAsync(true, 60);
    ASSERT_TRUE(Wait(op));
    EXPECT_EQ(op->Status(), OperationStatus::Failed);
    // rfind with position 0 returns 0 only if the error starts with this text. What follows the
    // question mark is left unchecked.
    EXPECT_EQ(op->Error().rfind("Remote package version is empty : " + server.Url("/DefaultPackage_v1.version?"), 0),
              0u)
        << op->Error();
    EXPECT_FALSE(op->record.has_value());
}

TEST_F(NetPackageUpdate, FallbackServerAnswersWhenTheDefaultFails) {
    VornTest::HttpTestServer dead;
    // The address is read while the server runs; after Stop() nothing answers there, which makes
    // the default host fail.
    std::string deadUrl = dead.Url("/");
    dead.Stop();
    auto* pkg = PackageManager::CreatePackage(kit.package, kit.version);
    InitializeParameters p;
    p.playMode = PlayMode::HostPlayMode;
    p.builtinRoot = tmp.Path() / "streaming";
    p.cacheRoot = tmp.Path() / "cache";
    p.defaultHostServer = deadUrl;
    p.fallbackHostServer = server.Url("/");
    ASSERT_TRUE(Wait(pkg->InitializeAsync(p)));
    auto op = pkg->UpdatePackageVersionAsync(false, 60);
    ASSERT_TRUE(Wait(op));
    EXPECT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
    // The manifest has to come through the fallback too, not just the version record.
    EXPECT_EQ(UpdateError(pkg), "");
}

TEST_F(NetPackageUpdate, BadSignatureIsRefusedAndNothingIsStored) {
    auto* pkg = Init();
    auto sig = kit.contents.signature;
    // One flipped bit keeps the signature's length, so the refusal has to come from verifying it.
    // The manifest served beside it is unchanged.
    sig[5] ^= 0x40;
    server.AddFile("/DefaultPackage_" + kit.crc + ".manifest.sig", std::string(sig.begin(), sig.end()));
    EXPECT_NE(UpdateError(pkg).find("no valid signature"), std::string::npos);
    EXPECT_EQ(pkg->ActiveManifest(), nullptr);
    // Neither file may remain, or a later start could find a version that was never accepted.
    EXPECT_FALSE(fs::exists(pkg->CacheFolder() / ("DefaultPackage_" + kit.crc + ".manifest")));
    EXPECT_FALSE(fs::exists(pkg->CacheFolder() / "DefaultPackage_v1.version"));
}

TEST_F(NetPackageUpdate, ManifestSignedWithAnotherKeyIsRefused) {
    // Replaces the key from SetUp, while the served manifest is still signed with the kit's own
    // key.
    PackageManager::SetManifestPublicKey(Signature::GenerateKeyPair().publicHex);
    auto* pkg = Init();
    EXPECT_NE(UpdateError(pkg).find("no valid signature"), std::string::npos);
    PackageManager::SetManifestPublicKey("");
    EXPECT_NE(UpdateError(pkg).find("no public key"), std::string::npos);
}

TEST_F(NetPackageUpdate, SignedManifestNamingAClimbingPathIsRefused) {
    // The writer refuses such a name, so it is planted into the bytes and signed properly.
    kit.files[0].address = "ab/x";
    kit.Make();
    auto bytes = Replace(kit.contents.manifest, "ab/x", "../x");
    // The edited bytes have a new checksum, and that text is both the version asked for and part
    // of the file names. Signing them with the kit's key gets the manifest past the signature
    // check, so the path is what is left to refuse.
    std::string crc = Crc32Text(bytes);
    auto sig = Signature::Sign(kit.keys.privatePem, bytes);
    server.AddFile("/DefaultPackage_" + crc + ".manifest", std::string(bytes.begin(), bytes.end()));
    server.AddFile("/DefaultPackage_" + crc + ".manifest.sig", std::string(sig.begin(), sig.end()));
    auto* pkg = Init();
    auto op = pkg->UpdatePackageManifestAsync(crc, 60);
    ASSERT_TRUE(Wait(op));
    EXPECT_EQ(op->Status(), OperationStatus::Failed);
    EXPECT_NE(op->Error().find("refused"), std::string::npos) << op->Error();
    EXPECT_EQ(pkg->ActiveManifest(), nullptr);
    // A version text that is not one path component never becomes a request or a file.
    auto climb = pkg->UpdatePackageManifestAsync("../x", 60);
    // There is no wait before this check: the operation must already be failed when the call
    // returns.
    EXPECT_EQ(climb->Status(), OperationStatus::Failed);
}

TEST_F(NetPackageUpdate, CachedManifestIsUsedOnlyWithAValidSignature) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& signature)> damage;
    };
    const Case cases[] = {
        {"intact", [](const fs::path&) {}},
        {"signature of zeros", [](const fs::path& sig) { WriteFileAtomic(sig, std::vector<uint8_t>(64, 0)); }},
        {"garbage signature", [](const fs::path& sig) { WriteFileAtomic(sig, std::string("garbage")); }},
        {"no signature", [](const fs::path& sig) { fs::remove(sig); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty cache, so damage done by the previous one can't carry
        // over. Removing a folder that doesn't exist yet is not an error.
        fs::remove_all(tmp.Path() / "cache");
        PackageManager::Destroy();
        // The public key is not set again after this, so the test relies on it outliving
        // Destroy().
        PackageManager::Initialize();
        auto* pkg = Init();
        ASSERT_EQ(UpdateError(pkg), "");
        fs::path cache = pkg->CacheFolder();
        c.damage(cache / ("DefaultPackage_" + kit.crc + ".manifest.sig"));
        // The expectation hangs on the row's name, so renaming that row changes what the test
        // demands.
        const bool intact = std::string(c.name) == "intact";

        // The next start takes the cache only when its signature verifies.
        PackageManager::Destroy();
        PackageManager::Initialize();
        // Drops the requests of the first run. Otherwise its manifest download would be counted
        // below, and the intact case would see 1 instead of 0.
        server.ClearLog();
        pkg = Init();
        EXPECT_EQ(pkg->ActiveManifest() != nullptr, intact);
        // Online, a refused cached copy is fetched again.
        EXPECT_EQ(UpdateError(pkg), "");
        EXPECT_NE(pkg->ActiveManifest(), nullptr);
        EXPECT_EQ(server.RequestCount("/DefaultPackage_" + kit.crc + ".manifest"), intact ? 0u : 1u);
    }
}

TEST_F(NetPackageUpdate, DownloadRetriesAFailingFile) {
    auto* pkg = Init();
    ASSERT_EQ(UpdateError(pkg), "");
    // Requests one and two get a 503 and the third succeeds, hence the 3 expected below. The
    // downloader may retry three times, so it still has one attempt left, and failures that a
    // retry makes good must not reach the error callback.
    server.SetRule("/1.bundle", Rule([](auto& r) { r.failFirst = 2; r.failStatus = 503; }));
    auto dl = pkg->CreateResourceDownloader({"buildin"}, 2, 3);
    int errors = 0;
    dl->AddErrorCallback([&](const std::string&, const std::string&) { ++errors; });
    dl->BeginDownload();
    ASSERT_TRUE(Wait(dl));
    EXPECT_EQ(dl->Status(), OperationStatus::Succeed) << dl->Error();
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(server.RequestCount("/1.bundle"), 3u);
}

TEST_F(NetPackageUpdate, ProgressNeverGoesBackwardsWhenATransferIsRetried) {
    // The default server drops each bundle after 100 bytes; the retry goes to the fallback, which
    // holds it before its first byte until the test lets it go.
    VornTest::HttpTestServer fallback;
    fallback.ServeFolder(tmp.Path() / "server");
    // Every bundle gets both rules, so the test doesn't depend on which one is fetched first.
    for (const std::string bundle : {"/0.bundle", "/1.bundle", "/2.bundle"}) {
        server.SetRule(bundle, Rule([](auto& r) {
            r.stallAfterBytes = 100;
            r.stallMs = 60000;
            r.dropAfterBytes = 100;
        }));
        fallback.SetRule(bundle, Rule([](auto& r) {
            r.stallAfterBytes = 0;
            r.stallMs = 60000;
        }));
    }
    auto* pkg = Init(fallback.Url("/"));
    ASSERT_EQ(UpdateError(pkg), "");
    // One transfer at a time keeps the numbers exact: the progress stops at 100 and the fallback
    // sees a single request.
    auto dl = pkg->CreateResourceDownloader({"buildin"}, 1, 3);
    std::vector<int64_t> reported;
    dl->AddProgressCallback([&](int32_t, int32_t, int64_t, int64_t bytes) { reported.push_back(bytes); });
    dl->BeginDownload();
    ASSERT_TRUE(VornTest::PumpUntil([&] { return !reported.empty() && reported.back() == 100; }, now));
    // Releasing the stall lets the default server drop the connection, with 100 bytes already
    // reported.
    server.EndStalls();
    ASSERT_TRUE(VornTest::PumpUntil([&] { return fallback.Requests().size() == 1; }, now));
    // The retry has received nothing yet. Progress that restarted with it would be reported during
    // these frames, and a sequence such as 100, 0 would fail the sort check.
    Frame(3);
    fallback.EndStalls();
    ASSERT_TRUE(Wait(dl));
    EXPECT_EQ(dl->Status(), OperationStatus::Succeed) << dl->Error();
    ASSERT_FALSE(reported.empty());
    // Equal neighbours pass, so repeating the same value is allowed; only a drop is an error.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << testing::PrintToString(reported);
    EXPECT_EQ(reported.back(), dl->TotalDownloadBytes());
    fallback.Stop();
}

TEST_F(NetPackageUpdate, TamperedBundleIsRetriedThenReportedOnceAndNeverCached) {
    auto* pkg = Init();
    ASSERT_EQ(UpdateError(pkg), "");
    // The altered byte doesn't break the transfer, so only the comparison with the manifest can
    // reveal it. The 404 gives a second bundle that fails in the same run, yet a single error may
    // be reported.
    server.SetRule("/0.bundle", Rule([](auto& r) { r.corruptOffset = 40; }));
    server.SetRule("/1.bundle", Rule([](auto& r) { r.status = 404; }));
    auto dl = pkg->CreateResourceDownloader({"buildin"}, 3, 2);
    std::vector<std::string> errors;
    std::vector<bool> over;
    dl->AddErrorCallback([&](const std::string& f, const std::string& e) { errors.push_back(f + ": " + e); });
    dl->AddOverCallback([&](bool ok) { over.push_back(ok); });
    dl->BeginDownload();
    ASSERT_TRUE(Wait(dl));
    // Let any late worker results arrive: the error callback must still have run once.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(dl->Status(), OperationStatus::Failed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(over, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(pkg->CacheFolder() / "0.bundle"));
    EXPECT_FALSE(fs::exists(pkg->CacheFolder() / "1.bundle"));
    // Two retries allow at most 1 + 2 = 3 requests. It can be fewer, since the other bundle's
    // failure may end the download first.
    EXPECT_LE(server.RequestCount("/0.bundle"), 3u);
}

TEST_F(NetPackageUpdate, TamperedBundleAloneFailsAfterItsRetries) {
    auto* pkg = Init();
    ASSERT_EQ(UpdateError(pkg), "");
    server.SetRule("/0.bundle", Rule([](auto& r) { r.corruptOffset = 40; }));
    auto dl = pkg->CreateResourceDownloader({"buildin"}, 1, 2);
    std::vector<std::string> errors;
    dl->AddErrorCallback([&](const std::string& f, const std::string& e) { errors.push_back(f + ": " + e); });
    dl->BeginDownload();
    ASSERT_TRUE(Wait(dl));
    // Must be fatal, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("0.bundle: the file does not match the manifest"), std::string::npos) << errors[0];
    // With no other failing bundle to cut it short, the count is exact: the first attempt plus two
    // retries.
    EXPECT_EQ(server.RequestCount("/0.bundle"), 3u);
    EXPECT_FALSE(fs::exists(pkg->CacheFolder() / "0.bundle"));
}

}  // namespace

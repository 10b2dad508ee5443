#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/NativeBridge.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reachability.h"
#include "engine/core/Runtime.h"
#include "startup/GlobalGameConfig.h"
#include "startup/StartUp.h"
#include "startup/WebTools.h"
#include "support/FakeJava.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using Corvalo::BootPlayMode;
using Corvalo::GlobalGameConfig;
using Corvalo::StartUp;
using VornTest::HttpRule;
using VornTest::HttpTestServer;

namespace {

constexpr const char* kQuery = "/api/cv/version/unity/version";

// Records where the boot hands over to the package steps.
class RecordingRoad : public Corvalo::StartUpPackageRoad {
public:
    struct Init {
        std::string serverPath;
        std::string packageName;
        std::string packageVersion;
        BootPlayMode playMode;
    };
    int managerInits = 0;
    std::vector<Init> inits;

    void InitializeManager(StartUp&) override { ++managerInits; }
    void InitPackage(StartUp& boot, const std::string& serverPath) override {
        inits.push_back({serverPath, boot.packageName, boot.PackageVersion(), boot.playMode});
    }
};

std::string AppInfo(const std::string& serverPath, const std::string& device = "Pixel 9") {
    return R"({"Params":[")" + device + R"(","5.0.1","store","1.2.0",")" + serverPath + R"("]})";
}

std::string Answer(const std::string& manifest, const std::string& base = "http://cdn.example/res/") {
    return R"({"data":{"unity_version":{"version":"1","platform":"android","index_file":")" + manifest +
           R"(","resource_base_url":")" + base +
           R"(","description":null},"scene_version":[{"mark":"stage","version":"7"}]},"code":200,"error":"","timestamp":1})";
}

HttpRule Body(std::string body) {
    HttpRule r;
    r.body = std::move(body);
    return r;
}

class NetStartUpQuery : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Prefs::SetFilePath(dir / "prefs.json");
        Engine::Reachability::Set(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        road = std::make_shared<RecordingRoad>();
        StartUp::SetPackageRoad(road);
        GlobalGameConfig::ServerPath.clear();
        GlobalGameConfig::SceneVersions.reset();
    }
    void TearDown() override {
        Engine::Runtime::Reset();
        StartUp::SetPackageRoad(nullptr);
        Corvalo::Network::WebTools::RequestHeader.reset();
        Engine::Prefs::DeleteAll();
    }

    StartUp* Boot(const std::string& appInfoReply) {
        java->Reply(VornTest::FakeJava::kHostClass, "unityGetAppInfo", Engine::Java::Value(appInfoReply));
        Corvalo::NativeBridge::Instance();
        auto* boot = Engine::GameObject::Create("StartUp")->AddComponent<StartUp>();
        return boot;
    }

    // Frames until the package steps are reached or the boot stops; bounded.
    void Run(const VornTest::LogCapture& log) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (road->inits.empty() && std::chrono::steady_clock::now() < deadline) {
            bool stopped = false;
            for (const std::string& e : log.Errors()) stopped |= e.rfind("GetAppInfo Error! ", 0) == 0;
            if (stopped) break;
            Engine::Runtime::Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 5; ++i) Engine::Runtime::Tick();
    }

    static int Count(const std::vector<std::string>& lines, const std::string& start) {
        int n = 0;
        for (const std::string& l : lines) n += l.rfind(start, 0) == 0;
        return n;
    }

    VornTest::TempDir dir;
    VornTest::FakeJava java;
    std::shared_ptr<RecordingRoad> road;
};

}  // namespace

TEST_F(NetStartUpQuery, ValidAnswerOnTheSecondRequest) {
    HttpTestServer server;
    HttpRule rule = Body(Answer("Manifest_StagePack_1.0.7"));
    rule.failFirst = 1;
    server.SetRule(kQuery, rule);
    VornTest::LogCapture log;
    StartUp* boot = Boot(AppInfo(server.Url("/")));
    Run(log);

    ASSERT_EQ(road->inits.size(), 1u);
    EXPECT_EQ(server.RequestCount(kQuery), 2u);
    EXPECT_EQ(boot->RetryCounter(), 1);
    EXPECT_EQ(road->managerInits, 1);
    const auto& init = road->inits[0];
    EXPECT_EQ(init.serverPath, "http://cdn.example/res/1.2.0/Android");
    EXPECT_EQ(GlobalGameConfig::ServerPath, "http://cdn.example/res/1.2.0/Android");
    EXPECT_EQ(init.packageName, "StagePack");
    EXPECT_EQ(init.packageVersion, "1.0.7");
    EXPECT_EQ(init.playMode, BootPlayMode::HostPlayMode);
    EXPECT_EQ(boot->ManifestFileName(), "Manifest_StagePack_1.0.7");
    ASSERT_TRUE(GlobalGameConfig::SceneVersions);
    ASSERT_EQ(GlobalGameConfig::SceneVersions->size(), 1u);
    EXPECT_EQ((*GlobalGameConfig::SceneVersions)[0].version, "7");
    EXPECT_EQ(GlobalGameConfig::RequestServerPath, server.Url("/"));

    // Headers: the stage version in "version", the app version second in the user agent.
    auto requests = server.RequestsFor(kQuery);
    ASSERT_FALSE(requests.empty());
    const auto& r = requests.back();
    EXPECT_EQ(r.Header("platform"), "android");
    EXPECT_EQ(r.Header("device"), "Pixel 9");
    EXPECT_EQ(r.Header("version"), "1.2.0");
    EXPECT_EQ(r.Header("channel"), "store");
    EXPECT_EQ(r.Header("User-Agent"), "android;5.0.1;Pixel 9;1.2.0");
    EXPECT_EQ(r.HeaderCount("User-Agent"), 1u);
}

TEST_F(NetStartUpQuery, Roads) {
    struct Case {
        const char* name;
        std::optional<std::string> body;  // nullopt: the server is not asked at all
        std::string storedVersion;
        std::size_t requests;
        std::string packageName, packageVersion;
        BootPlayMode playMode;
        std::string serverPath;
        std::vector<std::string> errorStarts;
    };
    const std::string garbage = "<html>oops</html>";
    const Case cases[] = {
        {"garbage, nothing stored", garbage, "", 4, "DefaultPackage", "buildin", BootPlayMode::OfflinePlayMode, "local",
         {"DeserializeObject Error! ", "DeserializeObject Error! ", "DeserializeObject Error! ", "DeserializeObject Error! "}},
        {"error set, stored version", R"({"data":{"unity_version":{}},"error":"busy"})", "1.0.2", 4, "DefaultPackage",
         "1.0.2", BootPlayMode::HostPlayMode, "local", {"GetResourceServerPath Error! {\"data\""}},
        {"no unity_version", R"({"data":{"scene_version":[]}})", "", 4, "DefaultPackage", "buildin",
         BootPlayMode::OfflinePlayMode, "local", {"responseResult.data.unity_version is Null"}},
        {"manifest of 2 parts", Answer("Manifest_StagePack"), "", 1, "DefaultPackage", "buildin",
         BootPlayMode::OfflinePlayMode, "local", {"CheckForUpdate Error! unusable manifest name: Manifest_StagePack"}},
        {"manifest of 4 parts", Answer("Manifest_StagePack_2.1.0_x"), "", 1, "StagePack", "2.1.0",
         BootPlayMode::HostPlayMode, "http://cdn.example/res/1.2.0/Android", {}},
        {"unsafe version", Answer("Manifest_StagePack_..%2f"), "", 1, "DefaultPackage", "buildin",
         BootPlayMode::OfflinePlayMode, "local", {"CheckForUpdate Error! unusable manifest name: "}},
        {"empty manifest name", Answer(""), "", 1, "DefaultPackage", "buildin", BootPlayMode::OfflinePlayMode, "local", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.storedVersion.empty()) Engine::Prefs::SetString("DefaultPackage", c.storedVersion);
        HttpTestServer server;
        server.SetRule(kQuery, Body(*c.body));
        VornTest::LogCapture log;
        StartUp* boot = Boot(AppInfo(server.Url("/")));
        Run(log);
        ASSERT_EQ(road->inits.size(), 1u);
        EXPECT_EQ(server.RequestCount(kQuery), c.requests);
        const auto& init = road->inits[0];
        EXPECT_EQ(init.packageName, c.packageName);
        EXPECT_EQ(init.packageVersion, c.packageVersion);
        EXPECT_EQ(init.playMode, c.playMode);
        EXPECT_EQ(init.serverPath, c.serverPath);
        EXPECT_TRUE(boot->IsNetworkActive());
        auto errors = log.Errors();
        // Each failed GET also logs its transport failure; only the listed lines are checked.
        std::vector<std::string> boot_errors;
        for (const auto& e : errors)
            if (e.rfind("DeserializeObject", 0) == 0 || e.rfind("GetResourceServerPath", 0) == 0 ||
                e.rfind("responseResult", 0) == 0 || e.rfind("CheckForUpdate", 0) == 0 || e.rfind("InitApp", 0) == 0)
                boot_errors.push_back(e);
        ASSERT_EQ(boot_errors.size(), c.errorStarts.size());
        for (std::size_t i = 0; i < boot_errors.size(); ++i)
            EXPECT_EQ(boot_errors[i].rfind(c.errorStarts[i], 0), 0u) << boot_errors[i];
    }
}

TEST_F(NetStartUpQuery, NothingReachesTheNetwork) {
    HttpTestServer server;
    server.SetRule(kQuery, Body(Answer("Manifest_StagePack_1.0.0")));
    struct Case {
        const char* name;
        std::string appInfo;
        bool reachable;
    };
    const Case cases[] = {
        // Header values come from the host: CR, LF and NUL are refused before any request.
        {"CR LF in a header value", AppInfo(server.Url("/"), "Pixel\\r\\nX-Injected: 1"), true},
        {"NUL in a header value", AppInfo(server.Url("/"), "Pixel\\u0000"), true},
        {"server path not http", AppInfo("file:///etc/"), true},
        {"server path local", AppInfo("local"), true},
        {"no network", AppInfo(server.Url("/")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.reachable) Engine::Reachability::Set(Engine::NetworkReachability::NotReachable);
        server.ClearLog();
        VornTest::LogCapture log;
        Boot(c.appInfo);
        Run(log);
        EXPECT_EQ(server.Requests().size(), 0u);
        ASSERT_EQ(road->inits.size(), 1u);
        EXPECT_EQ(road->inits[0].serverPath, "local");
        EXPECT_EQ(road->inits[0].packageVersion, "buildin");
        EXPECT_EQ(road->inits[0].playMode, BootPlayMode::OfflinePlayMode);
    }
}

TEST_F(NetStartUpQuery, UnusableAppInfoStopsTheBoot) {
    HttpTestServer server;
    server.SetRule(kQuery, Body(Answer("Manifest_StagePack_1.0.0")));
    VornTest::LogCapture log;
    StartUp* boot = Boot(R"({"Params":["Pixel","5.0.1","store","1.2.0"]})");
    Run(log);
    EXPECT_EQ(Count(log.Errors(), "GetAppInfo Error! "), 1);
    EXPECT_TRUE(road->inits.empty());
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_FALSE(boot->AppInfo());
}

TEST_F(NetStartUpQuery, LocalServerReplacesTheAnswer) {
    HttpTestServer server;
    server.SetRule(kQuery, Body(Answer("Manifest_StagePack_1.0.0")));
    VornTest::LogCapture log;
    StartUp* boot = Boot(AppInfo(server.Url("/")));
    boot->isLocalServer = true;
    boot->localServerPath = "http://127.0.0.1:9/local";
    boot->localManifest = "Local_OtherPack_0.9";
    Run(log);
    ASSERT_EQ(road->inits.size(), 1u);
    EXPECT_EQ(server.RequestCount(kQuery), 1u);
    EXPECT_EQ(road->inits[0].serverPath, "http://127.0.0.1:9/local");
    EXPECT_EQ(road->inits[0].packageName, "OtherPack");
    EXPECT_EQ(road->inits[0].packageVersion, "0.9");
}

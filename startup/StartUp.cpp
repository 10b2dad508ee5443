#include "startup/StartUp.h"

#include <exception>
#include <mutex>
#include <utility>

#include "bridge/NativeBridge.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/NullReference.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "framework/LogManager.h"
#include "framework/StreamTools.h"
#include "startup/BootNames.h"
#include "startup/GlobalGameConfig.h"
#include "startup/NetworkChecker.h"
#include "startup/WebTools.h"

namespace Corvalo {
namespace {

using VornSys::Base::LogManager;

std::mutex g_roadMutex;
std::shared_ptr<StartUpPackageRoad> g_road;

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

StartUpPackageRoad::~StartUpPackageRoad() = default;

StartUp::PhoneAppInfo::PhoneAppInfo(std::string device_, std::string version_, std::string channel_,
                                    std::string unityversion_, std::string serverpath_)
    : device(std::move(device_)),
      version(std::move(version_)),
      channel(std::move(channel_)),
      unityversion(std::move(unityversion_)),
      serverpath(std::move(serverpath_)),
      platform("Android") {}

void StartUp::SetPackageRoad(std::shared_ptr<StartUpPackageRoad> road) {
    std::lock_guard<std::mutex> lock(g_roadMutex);
    g_road = std::move(road);
}

std::shared_ptr<StartUpPackageRoad> StartUp::PackageRoad() {
    std::lock_guard<std::mutex> lock(g_roadMutex);
    return g_road;
}

void StartUp::Start() { RunBoot().Forget(); }

Engine::Task<void> StartUp::RunBoot() {
    // Nothing observes the boot: a failure must at least say where the boot stopped.
    try {
        auto boot = InitApp();
        co_await boot;
    } catch (...) {
        LogManager::LogError("InitApp Error! ", std::current_exception());
    }
}

Engine::Task<void> StartUp::InitApp() {
    // The event dispatcher and the module driver are the engine's frame loop: routines and
    // tasks are stepped by Runtime::Tick, so there is nothing to set up for them.
    if (auto road = PackageRoad()) road->InitializeManager(*this);
    if (!GetAppInfo()) co_return;
    auto check = CheckForUpdate();
    co_await check;
}

std::string StartUp::iOSFallbcak() { return std::string(); }

bool StartUp::GetAppInfo() {
    LogManager::Log("To GetAppInfo : ", Engine::Time::RealtimeSinceStartup());
    std::vector<std::string> info = NativeBridge::Instance()->GetAppInfo();
    if (info.empty()) {
        LogManager::LogError("GetAppInfo Error! ");
        return false;
    }
    phoneAppInfo.emplace(info[0], info[1], info[2], info[3], info[4]);
    GlobalGameConfig::RequestServerPath = info[4];
    LogManager::Log("strAppInfo:  device: ", phoneAppInfo->device, "   version: ", phoneAppInfo->version,
                    "   channel: ", phoneAppInfo->channel, "   unity version: ", phoneAppInfo->unityversion,
                    "   server path: ", phoneAppInfo->serverpath);
    return true;
}

Engine::Task<void> StartUp::CheckForUpdate() {
    isNetworkActive = NetworkChecker::CheckNetworkActive();
    if (isNetworkActive) {
        auto query = GetResourceServerPath();
        std::string result = co_await query;
        if (!result.empty()) {
            if (isLocalServer) {
                GlobalGameConfig::ServerPath = localServerPath;
                manifestFileName = localManifest;
            } else {
                GlobalGameConfig::ServerPath = result;
            }
            if (!manifestFileName.empty()) {
                if (auto parts = SplitManifestName(manifestFileName)) {
                    packageName = std::move(parts->packageName);
                    packageVersion = std::move(parts->packageVersion);
                    StartInitPackage(GlobalGameConfig::ServerPath);
                    co_return;
                }
                // The name becomes paths and keys: anything but prefix_package_version with safe
                // parts takes the local road.
                LogManager::LogError("CheckForUpdate Error! unusable manifest name: ", manifestFileName);
            }
        }
    }
    LoadLocalResource();
    StartInitPackage(GlobalGameConfig::ServerPath);
}

void StartUp::LoadLocalResource() {
    packageVersion = Engine::Prefs::GetString(packageName, "");
    GlobalGameConfig::ServerPath = "local";
    if (packageVersion.empty()) {
        playMode = BootPlayMode::OfflinePlayMode;
        packageVersion = "buildin";
    }
}

void StartUp::StartInitPackage(const std::string& serverPath) {
    auto road = PackageRoad();
    if (!road) {
        LogManager::LogError("InitPackage Error! no asset-package manager");
        return;
    }
    road->InitPackage(*this, serverPath);
}

void StartUp::InitRequestHeader() {
    if (!phoneAppInfo) throw Engine::NullReference("StartUp.phoneAppInfo is null");
    const PhoneAppInfo& info = *phoneAppInfo;
    std::string platform = AsciiLower(info.platform);
    Network::RequestHeaderTable table;
    table.emplace_back("platform", platform);
    table.emplace_back("device", info.device);
    table.emplace_back("version", info.unityversion);
    table.emplace_back("channel", info.channel);
    table.emplace_back("User-Agent", platform + ";" + info.version + ";" + info.device + ";" + info.unityversion);
    Network::WebTools::RequestHeader = std::move(table);
}

bool StartUp::CheckResult(const std::optional<ResponseResult>& result) {
    return !result || !result->data || !result->error.empty() || !result->data->unity_version;
}

Engine::Task<std::string> StartUp::GetResourceServerPath() {
    using VornSys::Tools::StreamTools;
    InitRequestHeader();
    auto first = Network::WebTools::GetRequest(GlobalGameConfig::RequestServerPath, GlobalGameConfig::GetServerUpdate);
    std::string body = co_await first;
    responseResult = StreamTools::DeserializeObject<ResponseResult>(body);
    while (CheckResult(responseResult) && retryCounter < maxRetryCount) {
        LogManager::Log("Retry Request, ", retryCounter);
        ++retryCounter;
        auto again = Network::WebTools::GetRequest(GlobalGameConfig::RequestServerPath, GlobalGameConfig::GetServerUpdate);
        body = co_await again;
        responseResult = StreamTools::DeserializeObject<ResponseResult>(body);
    }
    if (!responseResult) co_return std::string();
    if (!responseResult->data || !responseResult->error.empty()) {
        LogManager::LogError("GetResourceServerPath Error! ", body);
        co_return std::string();
    }
    if (!responseResult->data->unity_version) {
        LogManager::LogError("responseResult.data.unity_version is Null");
        co_return std::string();
    }
    const UnityVersion& unity = *responseResult->data->unity_version;
    manifestFileName = unity.index_file;
    LogManager::Log("manifestFileName: ", manifestFileName);
    GlobalGameConfig::SceneVersions = responseResult->data->scene_version;
    LogManager::Log("InitStageVersion Complete: ");
    co_return unity.resource_base_url + phoneAppInfo->unityversion + "/" + phoneAppInfo->platform;
}

}  // namespace Corvalo

namespace {
using BootStartUp = Corvalo::StartUp;
}
VORN_REGISTER_COMPONENT(BootStartUp, "StartUp")

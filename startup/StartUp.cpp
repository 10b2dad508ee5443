#include "startup/StartUp.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <mutex>
#include <utility>

#include "bridge/ErrorReporter.h"
#include "bridge/NativeBridge.h"
#include "engine/assets/AssetObjects.h"
#include "engine/assets/PackageManager.h"
#include "engine/assets/ReleaseOnExit.h"
#include "engine/assets/SafeName.h"
#include "engine/core/Handle.h"
#include "engine/core/Paths.h"
#include "engine/modules/MetadataImage.h"
#include "engine/tasks/Awaiters.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/AsciiCase.h"
#include "engine/core/NullReference.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/WipeOnExit.h"
#include "framework/LogManager.h"
#include "framework/StreamTools.h"
#include "startup/AppInitDataConfigs.h"
#include "startup/BootNames.h"
#include "startup/EncryptionSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/NetworkChecker.h"
#include "startup/WebTools.h"

namespace Corvalo {
namespace {

using VornSys::Base::LogManager;
namespace A = Engine::Assets;

constexpr const char* kBuildinVersion = "buildin";
constexpr const char* kLocalServer = "local";

std::mutex g_roadMutex;
std::shared_ptr<StartUpPackageRoad> g_road;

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
    if (auto road = PackageRoad())
        road->InitializeManager(*this);
    else
        InitializeManager();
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
    // The stored version becomes paths and a package version: a value that cannot be one would
    // stop every boot, so it is dropped and the boot goes on as with none.
    if (!packageVersion.empty() && !A::IsSafeVersion(packageVersion)) {
        constexpr std::size_t kShown = 64;
        LogManager::LogError("PackageVersion Error! unusable stored version: ", packageVersion.substr(0, kShown));
        Engine::Prefs::DeleteKey(packageName);
        Engine::Prefs::Save();
        packageVersion.clear();
    }
    GlobalGameConfig::ServerPath = kLocalServer;
    if (packageVersion.empty()) {
        playMode = BootPlayMode::OfflinePlayMode;
        packageVersion = "buildin";
    }
}

void StartUp::StartInitPackage(const std::string& serverPath) {
    if (auto road = PackageRoad()) {
        road->InitPackage(*this, serverPath);
        return;
    }
    StartStep("InitPackage", InitPackage(serverPath));
}

void StartUp::InitializeManager() {
    if (!A::PackageManager::IsInitialized()) A::PackageManager::Initialize();
    A::PackageManager::SetOperationSystemMaxTimeSlice(30);
}

void StartUp::StartStep(const char* step, Engine::Routine routine) {
    try {
        StartRoutine(std::move(routine));
    } catch (...) {
        LogManager::LogError(step, " Error! ", std::current_exception());
    }
}

// ---- package steps ----

Engine::Routine StartUp::InitPackage(std::string serverPath) {
    A::ResourcePackage* package = nullptr;
    std::shared_ptr<A::AsyncOperation> initialization;
    try {
        package = A::PackageManager::GetPackage(packageName);
        // The package keeps the version it was created with, and its start-ups look for that
        // version. After a fallback the local version may differ: a package still named after
        // the server's version would look for a copy that is not there (first launch) or take
        // the new version's cache that may be partly downloaded.
        if (package && package->PackageVersion() != packageVersion && passUpdate) {
            A::PackageManager::DestroyPackage(packageName);
            package = nullptr;
            defaultPackage = nullptr;
        }
        if (!package) package = A::PackageManager::CreatePackage(packageName, packageVersion);
        defaultPackage = package;
        A::PackageManager::SetDefaultPackage(package);

        A::InitializeParameters parameters;
        parameters.playMode = static_cast<A::PlayMode>(playMode);
        switch (playMode) {
            case BootPlayMode::EditorSimulateMode:
                parameters.simulateFolder = std::filesystem::path(Engine::Paths::DataPath()) / packageName;
                break;
            case BootPlayMode::OfflinePlayMode:
                parameters.decryptionServices = std::make_shared<GameDecryptionServices>();
                break;
            case BootPlayMode::HostPlayMode:
                parameters.decryptionServices = std::make_shared<GameDecryptionServices>();
                parameters.queryServices = std::make_shared<GameQueryServices>();
                parameters.defaultHostServer = serverPath;
                parameters.fallbackHostServer = serverPath;
                break;
        }
        initialization = package->InitializeAsync(std::move(parameters));
    } catch (...) {
        LogManager::LogError("InitPackage Error! ", std::current_exception());
        co_return;
    }
    co_yield std::static_pointer_cast<Engine::WaitCondition>(initialization);

    const bool updates = isNetworkActive && !passUpdate;
    // A package with no manifest can only be completed by the update: without one the boot
    // cannot go on, and takes the road of a failed initialisation.
    const bool usable = package->InitializeStatus() == A::OperationStatus::Succeed &&
                        (updates || package->ActiveManifest() != nullptr);
    if (usable) {
        if (!updates)
            Operation_Completed(*initialization);
        else
            StartStep("GetStaticVersion", GetStaticVersion(package));
    } else if (playMode == BootPlayMode::OfflinePlayMode || passUpdate) {
        LogManager::LogError(package->InitializeStatus() == A::OperationStatus::Succeed
                                 ? "package " + packageName + " has no active manifest"
                                 : package->InitializeError());
        ErrorReporter::Instance()->OnUnityUpdateError(AppErrorCode::ServerError, serverPath, "InitPackage Failed!");
    } else {
        FallbackToLocal();
    }
}

Engine::Routine StartUp::GetStaticVersion(A::ResourcePackage* package) {
    auto operation = package->UpdatePackageVersionAsync(false, 60);
    co_yield std::static_pointer_cast<Engine::WaitCondition>(operation);
    // Offline and simulation finish without a record: no version to update to.
    if (operation->Status() == A::OperationStatus::Succeed && operation->record) {
        StartStep("UpdateManifest", UpdateManifest(package, operation->record->crc));
    } else {
        LogManager::LogError(operation->Error());
        FallbackToLocal();
    }
}

Engine::Routine StartUp::UpdateManifest(A::ResourcePackage* package, std::string version) {
    auto operation = package->UpdatePackageManifestAsync(version, 60);
    co_yield std::static_pointer_cast<Engine::WaitCondition>(operation);
    if (operation->Status() == A::OperationStatus::Succeed) {
        StartStep("CreateDownloader", CreateDownloader());
    } else {
        LogManager::LogError(operation->Error());
        FallbackToLocal();
    }
}

Engine::Routine StartUp::CreateDownloader() {
    co_yield Engine::DelayRealtime(0.5);
    A::ResourcePackage* package = A::PackageManager::DefaultPackage();
    if (!package) throw Engine::NullReference("no default package");
    auto downloader = package->CreateResourceDownloader({"buildin"}, 10, 3);
    if (downloader->TotalDownloadCount() != 0) {
        LogManager::Log("Found total ", downloader->TotalDownloadCount(), " files that need download \xEF\xBC\x81");
        StartStep("BeginDownload", BeginDownload(downloader));
        co_return;
    }
    LogManager::Log("Not found any download files !");
    auto clearing = defaultPackage->ClearCacheFilesAsync();
    Engine::Handle<StartUp> self(this);
    clearing->AddCompleted([self](A::AsyncOperation& done) {
        if (StartUp* boot = self.get()) boot->Operation_Completed(done);
    });
}

Engine::Routine StartUp::BeginDownload(std::shared_ptr<A::ResourceDownloaderOperation> downloader) {
    Engine::Handle<StartUp> self(this);
    downloader->AddErrorCallback([self](const std::string& fileName, const std::string& error) {
        if (StartUp* boot = self.get()) boot->OnDownloadError(fileName, error);
    });
    downloader->AddProgressCallback([self](std::int32_t totalCount, std::int32_t currentCount, std::int64_t totalBytes,
                                           std::int64_t currentBytes) {
        if (StartUp* boot = self.get()) boot->OnDownloadProgressCallback(totalCount, currentCount, totalBytes, currentBytes);
    });
    progress.Begin(static_cast<float>(Engine::Time::RealtimeSinceStartup()));
    downloader->BeginDownload();
    co_yield std::static_pointer_cast<Engine::WaitCondition>(downloader);
    if (downloader->Status() == A::OperationStatus::Succeed) {
        // Whatever the throttle held back, the host sees the download end, once.
        auto last = progress.Final(static_cast<float>(Engine::Time::RealtimeSinceStartup()),
                                   downloader->TotalDownloadBytes(), downloader->CurrentDownloadBytes());
        if (last) NativeBridge::Instance()->UpdateProgress(last->progress, last->text);
        Operation_Completed(*downloader);
    }
}

void StartUp::OnDownloadProgressCallback(std::int32_t, std::int32_t, std::int64_t totalDownloadBytes,
                                         std::int64_t currentDownloadBytes) {
    auto report = progress.OnProgress(static_cast<float>(Engine::Time::RealtimeSinceStartup()), totalDownloadBytes,
                                      currentDownloadBytes);
    if (report) NativeBridge::Instance()->UpdateProgress(report->progress, report->text);
}

void StartUp::OnDownloadError(const std::string& fileName, const std::string& error) {
    LogManager::LogError("Download ", fileName, " Error! ", error);
    FallbackToLocal();
}

void StartUp::FallbackToLocal() {
    if (defaultPackage) defaultPackage->SetInitializeStatus(A::OperationStatus::Failed);
    LogManager::LogError("FallbackToLocal!!!");
    LoadLocalResource();
    passUpdate = true;
    StartStep("InitPackage", InitPackage(GlobalGameConfig::ServerPath));
}

void StartUp::Operation_Completed(A::AsyncOperation&) {
    // Nothing observes the rest of the boot: each failure names its step.
    const char* step = "StorePackageVersion";
    try {
        if (!packageVersion.empty() && packageVersion != kBuildinVersion) {
            Engine::Prefs::SetString(packageName, packageVersion);
            Engine::Prefs::Save();
        }
        step = "AppInitDataConfigs";
        if (!defaultPackage) throw Engine::NullReference("no package");
        A::AssetHandle handle = defaultPackage->LoadAssetSync(AppInitDataConfigs::kAddress);
        A::ReleaseOnExit release(handle);
        if (handle.Status() != A::OperationStatus::Succeed)
            throw std::runtime_error(std::string(AppInitDataConfigs::kAddress) + ": " + handle.LastError());
        auto* asset = handle.GetAssetObject<A::DataAsset>();
        std::optional<AppInitDataConfigs> config = asset ? AppInitDataConfigs::From(*asset) : std::nullopt;
        if (!config)
            throw std::runtime_error(std::string(AppInitDataConfigs::kAddress) + " is not an AppInitDataConfigs record");
        step = "LoadAssembly";
        auto loading = LoadAssembly(defaultPackage, config->StartSceneAddress, config->AotDllList);
        if (loading.IsCompleted()) {
            loading.Result();
        } else {
            [](Engine::Task<void> task) -> Engine::Task<void> {
                try {
                    co_await task;
                } catch (...) {
                    LogManager::LogError("LoadAssembly Error! ", std::current_exception());
                }
            }(std::move(loading)).Forget();
        }
    } catch (...) {
        LogManager::LogError(step, " Error! ", std::current_exception());
    }
}

// ---- module loading ----

void StartUp::LoadMetadataForAOTAssembly(A::ResourcePackage* package, const std::vector<std::string>& aotDllList) {
    for (const std::string& address : aotDllList) {
        A::AssetHandle handle = package->LoadRawFileSync(address);
        A::ReleaseOnExit release(handle, A::ReleaseOnExit::Bytes::Wipe);
        if (handle.Status() != A::OperationStatus::Succeed)
            throw std::runtime_error("metadata image " + address + ": " + handle.LastError());
        std::vector<std::uint8_t> bytes(handle.GetRawFileData().begin(), handle.GetRawFileData().end());
        Engine::WipeOnExit wipe(bytes);
        try {
            Engine::Modules::MetadataResult result = Engine::Modules::MetadataImage::Load(bytes, 1);
            if (!result.Ok())
                LogManager::Log("LoadMetadataForAOTAssembly ", address, " error! ", static_cast<int>(result.code));
            else
                LogManager::Log("LoadMetadataForAOTAssembly. :", address);
        } catch (const std::exception& e) {
            LogManager::LogError("LoadMetadataForAOTAssembly. ex:", e.what());
        }
    }
}

Engine::Task<void> StartUp::LoadAssembly(A::ResourcePackage* package, std::string StartSceneAddress,
                                         std::vector<std::string> aotDllList) {
    if (!package) throw Engine::NullReference("no package");
    LoadMetadataForAOTAssembly(package, aotDllList);
    std::string keyText = VornSys::Tools::StreamTools::ToBase64(VornSys::Patch::Encryption::EncryptionSettings::ModulePassword());
    auto modules = package->LoadAssembly(std::move(keyText));
    co_await modules;
    A::AssetHandle scene = package->LoadSceneAsync(StartSceneAddress, true, 100);
    std::string address = StartSceneAddress;
    scene.AddCompleted([address](A::AsyncOperation& done) {
        if (done.Status() != A::OperationStatus::Succeed)
            LogManager::LogError("LoadScene Error! ", address, " ", done.Error());
    });
}

bool StartUp::GameQueryServices::QueryStreamingAssets(const std::string& packageName, const std::string& fileName) {
    const std::string folder = "BuildinFiles";
    bool exists = NativeBridge::Instance()->FileExists(folder + "/" + packageName + "/" + fileName);
    LogManager::LogFormat("{0}/{1}/{2} exist : {3}", folder, packageName, fileName, exists);
    return exists;
}

std::vector<std::uint8_t> StartUp::GameDecryptionServices::LoadFromMemory(const A::BundleFileInfo&) {
    throw std::logic_error("GameDecryptionServices::LoadFromMemory is not implemented");
}

void StartUp::InitRequestHeader() {
    if (!phoneAppInfo) throw Engine::NullReference("StartUp.phoneAppInfo is null");
    const PhoneAppInfo& info = *phoneAppInfo;
    std::string platform = Engine::AsciiLower(info.platform);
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

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AsyncOperation.h"
#include "engine/assets/PackageTypes.h"
#include "engine/assets/ResourceDownloader.h"
#include "engine/assets/ResourcePackage.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/Task.h"
#include "startup/DecryptionServices.h"
#include "startup/DownloadProgress.h"
#include "startup/ResponseResult.h"

namespace Corvalo {

class StartUp;

// Package play modes of the boot.
enum class BootPlayMode : std::int32_t { EditorSimulateMode = 0, OfflinePlayMode = 1, HostPlayMode = 2 };

// Replaces the package steps of the boot (tests of the road choice, other back ends); by default
// the boot runs its own steps on the asset-package manager.
class VORN_SYS_API StartUpPackageRoad {
public:
    virtual ~StartUpPackageRoad();
    // Boot step 2: initialise the asset-package manager.
    virtual void InitializeManager(StartUp& boot) = 0;
    // The road is chosen (packageName, packageVersion, playMode set): bring the package up and
    // end in the module loading or in the host report.
    virtual void InitPackage(StartUp& boot, const std::string& serverPath) = 0;
};

// The one component of the boot scene: application info from the host, online or local road,
// then the package steps. Main thread only.
class VORN_SYS_API StartUp : public Engine::Behaviour {
public:
    // The host's application info.
    class PhoneAppInfo {
    public:
        std::string device;
        std::string version;       // the host application's version
        std::string channel;
        std::string unityversion;  // this stage's version as the host knows it
        std::string serverpath;    // base address of the version server
        std::string platform;

        PhoneAppInfo() = default;
        PhoneAppInfo(std::string device, std::string version, std::string channel, std::string unityversion,
                     std::string serverpath);
    };

    // Scene fields.
    BootPlayMode playMode = BootPlayMode::HostPlayMode;
    bool isLocalServer = false;
    std::string localServerPath;
    std::string localManifest;
    std::string packageName = "DefaultPackage";

    // Built-in files are asked of the host: "BuildinFiles/<package>/<file>".
    class GameQueryServices : public Engine::Assets::IQueryServices {
    public:
        bool QueryStreamingAssets(const std::string& packageName, const std::string& fileName) override;
    };
    // Bundle data 32 bytes into the file, read as a file stream in 1024-byte steps; modules are
    // decrypted from the encrypted form only. Reading from memory is not supported (throws).
    class GameDecryptionServices : public VornSys::Patch::Encryption::DecryptionServices {
    public:
        std::vector<std::uint8_t> LoadFromMemory(const Engine::Assets::BundleFileInfo& fileInfo) override;
    };

    // Replaces the package steps of every StartUp; null restores the boot's own.
    static void SetPackageRoad(std::shared_ptr<StartUpPackageRoad> road);
    static std::shared_ptr<StartUpPackageRoad> PackageRoad();

    StartUp() = default;

    // The whole boot; started (and not awaited) when the component starts.
    Engine::Task<void> InitApp();
    // No caller inside the system; the empty text.
    std::string iOSFallbcak();

    // The version-server query: header table, request with retries, decoded answer. Its result is
    // the resource server path, or the empty text.
    void InitRequestHeader();
    static bool CheckResult(const std::optional<ResponseResult>& result);
    Engine::Task<std::string> GetResourceServerPath();

    // Local road: the stored version, server path "local", offline "buildin" when nothing is stored.
    void LoadLocalResource();

    // The package steps (frame-stepped routines on this component).
    Engine::Routine InitPackage(std::string serverPath);
    Engine::Routine GetStaticVersion(Engine::Assets::ResourcePackage* package);
    Engine::Routine UpdateManifest(Engine::Assets::ResourcePackage* package, std::string version);
    Engine::Routine CreateDownloader();
    Engine::Routine BeginDownload(std::shared_ptr<Engine::Assets::ResourceDownloaderOperation> downloader);
    void OnDownloadProgressCallback(std::int32_t totalDownloadCount, std::int32_t currentDownloadCount,
                                    std::int64_t totalDownloadBytes, std::int64_t currentDownloadBytes);
    void OnDownloadError(const std::string& fileName, const std::string& error);
    void FallbackToLocal();
    // The package is ready: store its version, read the start configuration, load the modules.
    void Operation_Completed(Engine::Assets::AsyncOperation& operation);

    // The module loading: metadata images, the package's modules, the start scene.
    static Engine::Task<void> LoadAssembly(Engine::Assets::ResourcePackage* package, std::string StartSceneAddress,
                                           std::vector<std::string> aotDllList);
    static void LoadMetadataForAOTAssembly(Engine::Assets::ResourcePackage* package,
                                           const std::vector<std::string>& aotDllList);

    // State, read by the package steps, diagnostics and tests.
    const std::string& PackageVersion() const { return packageVersion; }
    void SetPackageVersion(std::string version) { packageVersion = std::move(version); }
    const std::optional<PhoneAppInfo>& AppInfo() const { return phoneAppInfo; }
    const std::string& ManifestFileName() const { return manifestFileName; }
    const std::optional<ResponseResult>& Response() const { return responseResult; }
    bool IsNetworkActive() const { return isNetworkActive; }
    bool PassUpdate() const { return passUpdate; }
    void SetPassUpdate(bool value) { passUpdate = value; }
    std::int32_t MaxRetryCount() const { return maxRetryCount; }
    std::int32_t RetryCounter() const { return retryCounter; }
    DownloadProgressThrottle& Progress() { return progress; }
    Engine::Assets::ResourcePackage* DefaultPackage() const { return defaultPackage; }

protected:
    void Start() override;

private:
    bool GetAppInfo();
    Engine::Task<void> CheckForUpdate();
    Engine::Task<void> RunBoot();
    void StartInitPackage(const std::string& serverPath);
    void InitializeManager();
    // Starts a step; an exception thrown while starting it ends the boot with a line naming it.
    void StartStep(const char* step, Engine::Routine routine);

    std::string packageVersion;
    Engine::Assets::ResourcePackage* defaultPackage = nullptr;
    std::optional<PhoneAppInfo> phoneAppInfo;
    std::string manifestFileName;
    std::optional<ResponseResult> responseResult;
    bool isNetworkActive = false;
    bool passUpdate = false;
    std::int32_t maxRetryCount = 3;
    std::int32_t retryCounter = 0;
    // currentTime, lastTime, lastDownloadBytes of the download progress.
    DownloadProgressThrottle progress;
};

}  // namespace Corvalo

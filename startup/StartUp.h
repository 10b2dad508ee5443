#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"
#include "engine/tasks/Task.h"
#include "startup/DownloadProgress.h"
#include "startup/ResponseResult.h"

namespace Corvalo {

class StartUp;

// Package play modes of the boot.
enum class BootPlayMode : std::int32_t { EditorSimulateMode = 0, OfflinePlayMode = 1, HostPlayMode = 2 };

// The package steps of the boot, behind one seam so the boot can run against any package back end.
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

    // The package steps every StartUp uses; none installed means the boot stops (with an error
    // line) where a package is needed.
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

protected:
    void Start() override;

private:
    bool GetAppInfo();
    Engine::Task<void> CheckForUpdate();
    Engine::Task<void> RunBoot();
    void StartInitPackage(const std::string& serverPath);

    std::string packageVersion;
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

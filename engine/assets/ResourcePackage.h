#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/AsyncOperation.h"
#include "engine/assets/Manifest.h"
#include "engine/assets/PackageTypes.h"
#include "engine/assets/ResourceDownloader.h"
#include "engine/assets/VersionRecord.h"
#include "engine/core/Errors.h"
#include "engine/core/Export.h"
#include "engine/tasks/Task.h"

namespace Engine::Assets {

namespace Detail {
struct PackageView;
struct LoadedAsset;
}

// The result of a version update: the server's version record (host mode only).
class VORN_ENGINE_API UpdatePackageVersionOperation final : public Detail::StepOperation {
public:
    // Set on success in host mode; offline and simulation modes succeed without one.
    std::optional<PackageVersionRecord> record;
    std::string PackageVersion() const { return record ? record->crc : std::string(); }
};

// A named resource package with the version it was created with. Main thread only.
class VORN_ENGINE_API ResourcePackage {
public:
    ResourcePackage(std::string name, std::string version);
    ~ResourcePackage();
    ResourcePackage(const ResourcePackage&) = delete;
    ResourcePackage& operator=(const ResourcePackage&) = delete;

    const std::string& PackageName() const { return name_; }
    // The version the package was created with; its start-ups look for this version.
    const std::string& PackageVersion() const { return version_; }
    PlayMode GetPlayMode() const { return params_.playMode; }

    bool IsInitialized() const { return initialized_; }
    OperationStatus InitializeStatus() const { return initStatus_; }
    const std::string& InitializeError() const { return initError_; }
    // Marks the initialisation; a failed package is reset by its next InitializeAsync.
    void SetInitializeStatus(OperationStatus status) { initStatus_ = status; }

    // Offline: the built-in record of the package's version and the manifest it names. Host: the
    // cached record and manifest of that version, else the built-in "buildin" copy (its manifest is
    // copied into the cache), else no active manifest (the manifest update supplies one).
    // Simulation: every file of the folder. A second initialisation is refused unless the status
    // is failed, in which case the package is reset first.
    std::shared_ptr<AsyncOperation> InitializeAsync(InitializeParameters parameters);

    // Host: GET <server>/<package>_<version>.version, falling back to the fallback server.
    std::shared_ptr<UpdatePackageVersionOperation> UpdatePackageVersionAsync(bool appendTimeTicks = true,
                                                                             int timeoutSeconds = 60);
    // Host: the manifest named `version` (a record's crc) from the cache, else from the server with
    // its signature, checked against the manager's public key, then stored in the cache with a
    // version record for the package's version. Becomes the active manifest.
    std::shared_ptr<AsyncOperation> UpdatePackageManifestAsync(std::string version, int timeoutSeconds = 60);

    // Bundles of the active manifest carrying one of `tags` that must be fetched.
    std::shared_ptr<ResourceDownloaderOperation> CreateResourceDownloader(std::vector<std::string> tags,
                                                                          int downloadingMaxNumber,
                                                                          int failedTryAgain, int timeoutSeconds = 60);
    std::shared_ptr<AsyncOperation> ClearCacheFilesAsync(ClearCacheMode mode = ClearCacheMode::ClearUnusedBundleFiles);

    bool CheckLocationValid(std::string_view address) const;

    // Text, data or template loads; a scene address is refused (use the scene loads).
    AssetHandle LoadAssetSync(const std::string& address);
    AssetHandle LoadAssetAsync(const std::string& address);
    // The file's bytes whatever it holds.
    AssetHandle LoadRawFileSync(const std::string& address);
    AssetHandle LoadRawFileAsync(const std::string& address);
    // Registers the scene description as an engine scene named by its address and loads it in
    // single mode (every open scene is replaced) once built. `activateOnLoad` false builds and
    // registers it without loading it; `priority` orders nothing here and is kept for callers.
    AssetHandle LoadSceneSync(const std::string& address, bool activateOnLoad = true);
    AssetHandle LoadSceneAsync(const std::string& address, bool activateOnLoad = true, int priority = 100);

    // The active manifest, or null.
    const PackageManifest* ActiveManifest() const { return manifest_.get(); }
    std::vector<std::string> GetBundleNameList() const;
    std::vector<std::string> GetDependBundleNameList() const;
    std::vector<std::string> GetAssemblyAddresses() const;
    std::vector<std::string> GetDependAssemblyAddresses() const;

    // Decrypts (through the decryption hook) and loads every module of AssemblyAddresses in
    // order, in one go. Refuses a module that is not in the encrypted form. Completes at once
    // when already done; a failure faults the task and leaves isAssemblyLoaded false.
    Task<void> LoadAssembly(std::string passwd);
    bool isAssemblyLoaded = false;

    // Where this package's files live (after initialisation).
    std::filesystem::path CacheFolder() const;
    std::filesystem::path BuiltinFolder() const;

private:
    enum class LoadKind { Asset, RawFile, Scene };
    AssetHandle Load(const std::string& address, LoadKind kind, bool sync, bool activateOnLoad);
    std::shared_ptr<Detail::PackageView> View() const;
    void ResetState();
    Result<void> RunInitialize();
    // One per play mode: a loose folder, the built-in files, or the cache over the built-in files.
    Result<void> InitializeSimulation();
    Result<void> InitializeOffline();
    Result<void> InitializeHost();
    void SetManifest(std::shared_ptr<const PackageManifest> manifest);
    bool BuiltinFileExists(const std::string& fileName) const;
    std::shared_ptr<Detail::StepOperation> Done(bool ok, std::string error = {});

    std::string name_;
    std::string version_;
    InitializeParameters params_;
    bool initialized_ = false;
    OperationStatus initStatus_ = OperationStatus::None;
    std::string initError_;
    std::shared_ptr<const PackageManifest> manifest_;
    std::map<std::string, std::weak_ptr<Detail::LoadedAsset>, std::less<>> loaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Engine::Assets

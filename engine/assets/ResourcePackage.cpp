#include "engine/assets/ResourcePackage.h"

#include <chrono>
#include <set>
#include <stdexcept>

#include "engine/assets/AssetObjects.h"
#include "engine/assets/Integrity.h"
#include "engine/assets/PackageInternal.h"
#include "engine/assets/PackageManager.h"
#include "engine/assets/PackageTree.h"
#include "engine/assets/ReleaseOnExit.h"
#include "engine/assets/SafeName.h"
#include "engine/assets/Signature.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/core/WipeOnExit.h"
#include "engine/modules/ModuleLoader.h"
#include "engine/tasks/WorkerPool.h"

namespace Engine::Assets {
namespace fs = std::filesystem;
using Detail::StepOperation;

namespace {

constexpr uint64_t kMaxRecordSize = PackageVersionRecord::kMaxTextSize;
constexpr uint64_t kMaxManifestSize = 256u << 20;
constexpr uint64_t kMaxSignatureSize = Signature::kSize;

bool ReadText(const fs::path& path, std::string& out, uint64_t max) {
    std::vector<uint8_t> b;
    if (!ReadFileBytes(path, b, max)) return false;
    out.assign(b.begin(), b.end());
    return true;
}

using ManifestResult = Result<std::shared_ptr<const PackageManifest>>;

// Checks the bytes of a manifest stored under its CRC text and reads them.
ManifestResult ParseManifestFile(const fs::path& path, const std::vector<uint8_t>& bytes, const std::string& crc,
                                 const std::string& package) {
    if (Crc32Text(bytes) != crc) return Failure{"manifest " + path.string() + " does not match its CRC " + crc};
    auto m = ManifestFormat::Read(bytes);
    if (!m) return Failure{"manifest " + path.string() + " is damaged: " + m.Error()};
    if (m->packageName != package)
        return Failure{"manifest " + path.string() + " belongs to package " + m->packageName};
    return std::make_shared<const PackageManifest>(std::move(*m));
}

// Reads and checks a manifest stored under its CRC text.
ManifestResult LoadManifestFile(const fs::path& path, const std::string& crc, const std::string& package) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, kMaxManifestSize)) return Failure{"cannot read manifest " + path.string()};
    return ParseManifestFile(path, bytes, crc, package);
}

// A manifest from the cache is trusted as a downloaded one is: the signature file beside it must
// verify with the public key of the settings.
ManifestResult LoadSignedManifestFile(const fs::path& folder, const std::string& package, const std::string& crc) {
    fs::path path = folder / PackageTree::ManifestFileName(package, crc);
    std::vector<uint8_t> bytes, signature;
    std::string key = PackageManager::ManifestPublicKey();
    if (!ReadFileBytes(path, bytes, kMaxManifestSize)) return Failure{"cannot read manifest " + path.string()};
    if (key.empty()) return Failure{"no public key for manifest signatures is set"};
    if (!ReadFileBytes(folder / PackageTree::SignatureFileName(package, crc), signature, kMaxSignatureSize))
        return Failure{"cannot read the signature of manifest " + path.string()};
    if (!Signature::Verify(key, bytes, signature)) return Failure{"manifest " + path.string() + " has no valid signature"};
    return ParseManifestFile(path, bytes, crc, package);
}

Result<PackageVersionRecord> LoadRecordFile(const fs::path& path) {
    std::string text;
    if (!ReadText(path, text, kMaxRecordSize)) return Failure{"cannot read version record " + path.string()};
    auto r = PackageVersionRecord::Parse(text);
    if (!r) return Failure{"version record " + path.string() + " is damaged: " + r.Error()};
    return r;
}

// Only http(s) addresses are asked: anything else (such as the boot's "local") fails at once
// instead of being guessed into a host name.
std::vector<std::string> Servers(const InitializeParameters& p) {
    std::vector<std::string> s;
    if (Detail::IsHttpUrl(p.defaultHostServer)) s.push_back(p.defaultHostServer);
    if (Detail::IsHttpUrl(p.fallbackHostServer) && p.fallbackHostServer != p.defaultHostServer)
        s.push_back(p.fallbackHostServer);
    return s;
}

}  // namespace

ResourcePackage::ResourcePackage(std::string name, std::string version)
    : name_(std::move(name)), version_(std::move(version)) {}

ResourcePackage::~ResourcePackage() { *alive_ = false; }

fs::path ResourcePackage::BuiltinFolder() const {
    fs::path root = params_.builtinRoot.empty() ? fs::path(Paths::StreamingAssetsPath()) : params_.builtinRoot;
    return PackageTree::BuiltinFolder(root, name_);
}

fs::path ResourcePackage::CacheFolder() const {
    fs::path root =
        params_.cacheRoot.empty() ? fs::path(Paths::PersistentDataPath()) / "PackageCache" : params_.cacheRoot;
    return root / name_;
}

std::shared_ptr<Detail::PackageView> ResourcePackage::View() const {
    auto v = std::make_shared<Detail::PackageView>();
    v->packageName = name_;
    v->mode = params_.playMode;
    v->manifest = manifest_;
    v->simulateFolder = params_.simulateFolder;
    if (params_.playMode != PlayMode::EditorSimulateMode) {
        v->builtinFolder = BuiltinFolder();
        if (params_.playMode == PlayMode::HostPlayMode) v->cacheFolder = CacheFolder();
    }
    v->decryption = params_.decryptionServices;
    return v;
}

std::shared_ptr<StepOperation> ResourcePackage::Done(bool ok, std::string error) {
    auto op = std::make_shared<StepOperation>();
    op->Finish(ok, std::move(error));
    return op;
}

void ResourcePackage::ResetState() {
    initialized_ = false;
    initStatus_ = OperationStatus::None;
    initError_.clear();
    params_ = InitializeParameters{};
    manifest_.reset();
    loaded_.clear();
}

void ResourcePackage::SetManifest(std::shared_ptr<const PackageManifest> manifest) {
    manifest_ = std::move(manifest);
    loaded_.clear();
}

bool ResourcePackage::BuiltinFileExists(const std::string& fileName) const {
    if (params_.queryServices && !params_.queryServices->QueryStreamingAssets(name_, fileName)) return false;
    std::error_code ec;
    return fs::is_regular_file(BuiltinFolder() / fileName, ec);
}

std::shared_ptr<AsyncOperation> ResourcePackage::InitializeAsync(InitializeParameters parameters) {
    if (initialized_ && initStatus_ == OperationStatus::Failed) ResetState();
    if (initialized_) return Done(false, "package " + name_ + " is already initialised");
    initialized_ = true;
    initStatus_ = OperationStatus::None;
    initError_.clear();
    params_ = std::move(parameters);
    auto op = std::make_shared<StepOperation>();
    std::weak_ptr<bool> alive = alive_;
    op->onStep = [this, alive](StepOperation& self) {
        if (alive.expired()) return self.Finish(false, "package destroyed");
        std::string error;
        try {
            error = RunInitialize().Error();
        } catch (const std::exception& e) {
            error = e.what();
        }
        initStatus_ = error.empty() ? OperationStatus::Succeed : OperationStatus::Failed;
        initError_ = error;
        self.Finish(error.empty(), error);
    };
    AsyncOperation::Start(op);
    return op;
}

Result<void> ResourcePackage::RunInitialize() {
    switch (params_.playMode) {
    case PlayMode::EditorSimulateMode: return InitializeSimulation();
    case PlayMode::OfflinePlayMode: return InitializeOffline();
    case PlayMode::HostPlayMode: return InitializeHost();
    }
    return Failure{"unknown play mode"};
}

Result<void> ResourcePackage::InitializeSimulation() {
    std::error_code ec;
    if (!fs::is_directory(params_.simulateFolder, ec))
        return Failure{"simulation folder " + params_.simulateFolder.string() + " does not exist"};
    auto m = std::make_shared<PackageManifest>();
    m->packageName = name_;
    m->packageVersion = version_;
    for (auto it = fs::recursive_directory_iterator(params_.simulateFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string address = fs::relative(it->path(), params_.simulateFolder).generic_string();
        if (!IsSafeAddress(address)) continue;
        EntryKind kind = address.ends_with(".scene") ? EntryKind::Scene
                         : address.ends_with(".asset") ? EntryKind::Asset
                                                       : EntryKind::RawFile;
        m->assets.push_back({address, kind, 0});
    }
    m->AssemblyAddresses = params_.simulateAssemblyAddresses;
    SetManifest(m);
    return {};
}

Result<void> ResourcePackage::InitializeOffline() {
    fs::path folder = BuiltinFolder();
    auto record = LoadRecordFile(folder / PackageTree::VersionRecordFileName(name_, version_));
    if (!record) return Failure{record.Error()};
    auto m = LoadManifestFile(folder / PackageTree::ManifestFileName(name_, record->crc), record->crc, name_);
    if (!m) return Failure{m.Error()};
    SetManifest(*m);
    return {};
}

Result<void> ResourcePackage::InitializeHost() {
    std::error_code ec;
    fs::path cache = CacheFolder();
    fs::create_directories(cache, ec);
    if (ec) return Failure{"cannot create the cache folder " + cache.string() + ": " + ec.message()};
    if (fs::is_regular_file(cache / PackageTree::VersionRecordFileName(name_, version_), ec)) {
        auto record = LoadRecordFile(cache / PackageTree::VersionRecordFileName(name_, version_));
        std::string error = record.Error();
        if (record) {
            auto m = LoadSignedManifestFile(cache, name_, record->crc);
            if (m) {
                SetManifest(*m);
                return {};
            }
            error = m.Error();
        }
        // A cache that fails its checks is not used: the start-up goes on as without one.
        Log::Error("package " + name_ + ": the cached version " + version_ + " is not used: " + error);
    }
    std::string recordName = PackageTree::VersionRecordFileName(name_, PackageTree::kBuildinVersion);
    if (!BuiltinFileExists(recordName)) return {};  // the manifest update supplies one
    fs::path builtin = BuiltinFolder();
    auto record = LoadRecordFile(builtin / recordName);
    if (!record) return Failure{record.Error()};
    std::string manifestName = PackageTree::ManifestFileName(name_, record->crc);
    auto m = LoadManifestFile(builtin / manifestName, record->crc, name_);
    if (!m) return Failure{m.Error()};
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(builtin / manifestName, bytes, kMaxManifestSize)) WriteFileAtomic(cache / manifestName, bytes);
    std::string sigName = PackageTree::SignatureFileName(name_, record->crc);
    if (ReadFileBytes(builtin / sigName, bytes, kMaxSignatureSize)) WriteFileAtomic(cache / sigName, bytes);
    SetManifest(*m);
    return {};
}

namespace {
struct VersionJob {
    std::atomic<bool> done{false};
    Detail::Fetcher fetcher;
    std::optional<Result<std::vector<uint8_t>>> result;  // set before done
    std::string url;
};
struct ManifestJob {
    std::atomic<bool> done{false};
    Detail::Fetcher fetcher;
    std::string error;
    std::shared_ptr<const PackageManifest> manifest;
};
}  // namespace

std::shared_ptr<UpdatePackageVersionOperation> ResourcePackage::UpdatePackageVersionAsync(bool appendTimeTicks,
                                                                                          int timeoutSeconds) {
    auto op = std::make_shared<UpdatePackageVersionOperation>();
    if (!initialized_ || initStatus_ != OperationStatus::Succeed) {
        op->Finish(false, "package " + name_ + " is not initialised");
        return op;
    }
    if (params_.playMode != PlayMode::HostPlayMode) {
        op->Finish(true);
        return op;
    }
    auto servers = Servers(params_);
    if (servers.empty()) {
        op->Finish(false, "no http(s) host server is set: \"" + params_.defaultHostServer + "\"");
        return op;
    }
    std::string file = PackageTree::VersionRecordFileName(name_, version_);
    std::string query;
    if (appendTimeTicks)
        query = "?" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    auto job = std::make_shared<VersionJob>();
    WorkerPool::Shared().Submit([job, servers, file, query, timeoutSeconds] {
        for (const auto& s : servers) {
            job->url = Detail::JoinUrl(s, file) + query;
            job->result = job->fetcher.Get(job->url, kMaxRecordSize, timeoutSeconds);
            if (job->result->Ok() || job->fetcher.Aborted()) break;
        }
        job->done.store(true, std::memory_order_release);
    });
    op->onAbort = [job] { job->fetcher.Abort(); };
    op->onStep = [job](StepOperation& base) {
        if (!job->done.load(std::memory_order_acquire)) return;
        auto& self = static_cast<UpdatePackageVersionOperation&>(base);
        const auto& body = job->result.value();
        if (!body) return self.Finish(false, body.Error() + " : " + job->url);
        std::string text(body->begin(), body->end());
        auto record = PackageVersionRecord::Parse(text);
        if (!record) return self.Finish(false, "Remote package version is empty : " + job->url);
        self.record = std::move(*record);
        self.Finish(true);
    };
    AsyncOperation::Start(op);
    return op;
}

std::shared_ptr<AsyncOperation> ResourcePackage::UpdatePackageManifestAsync(std::string version, int timeoutSeconds) {
    if (!initialized_ || initStatus_ != OperationStatus::Succeed)
        return Done(false, "package " + name_ + " is not initialised");
    if (params_.playMode != PlayMode::HostPlayMode) return Done(true);
    if (!IsSafeVersion(version)) return Done(false, "unsafe manifest version \"" + version + "\"");
    fs::path cache = CacheFolder();
    std::string manifestName = PackageTree::ManifestFileName(name_, version);
    std::string sigName = PackageTree::SignatureFileName(name_, version);
    std::string recordName = PackageTree::VersionRecordFileName(name_, version_);
    std::error_code ec;
    if (fs::is_regular_file(cache / manifestName, ec)) {
        // A cached copy that fails its checks is fetched again.
        if (auto m = LoadSignedManifestFile(cache, name_, version)) {
            PackageVersionRecord record{version, static_cast<int64_t>(fs::file_size(cache / manifestName, ec)),
                                        PackageVersionRecord::kManifestRecordVersion};
            WriteFileAtomic(cache / recordName, record.ToJson());
            SetManifest(*m);
            return Done(true);
        }
    }
    auto servers = Servers(params_);
    if (servers.empty()) return Done(false, "no http(s) host server is set: \"" + params_.defaultHostServer + "\"");
    std::string key = PackageManager::ManifestPublicKey();
    auto job = std::make_shared<ManifestJob>();
    std::string package = name_;
    WorkerPool::Shared().Submit([job, servers, manifestName, sigName, recordName, cache, version, key, package,
                                 timeoutSeconds] {
        for (const auto& s : servers) {
            auto mr = job->fetcher.Get(Detail::JoinUrl(s, manifestName), kMaxManifestSize, timeoutSeconds);
            if (!mr) {
                job->error = mr.Error() + " : " + Detail::JoinUrl(s, manifestName);
                if (job->fetcher.Aborted()) break;
                continue;
            }
            auto sr = job->fetcher.Get(Detail::JoinUrl(s, sigName), kMaxSignatureSize, timeoutSeconds);
            if (!sr) {
                job->error = sr.Error() + " : " + Detail::JoinUrl(s, sigName);
                if (job->fetcher.Aborted()) break;
                continue;
            }
            job->error.clear();
            if (Crc32Text(*mr) != version) {
                job->error = "manifest " + manifestName + " does not match its CRC " + version;
            } else if (key.empty()) {
                job->error = "no public key for manifest signatures is set";
            } else if (!Signature::Verify(key, *mr, *sr)) {
                job->error = "manifest " + manifestName + " has no valid signature";
            } else {
                auto m = ManifestFormat::Read(*mr);
                if (!m) {
                    job->error = "manifest " + manifestName + " is refused: " + m.Error();
                } else if (m->packageName != package) {
                    job->error = "manifest " + manifestName + " belongs to package " + m->packageName;
                } else {
                    try {
                        WriteFileAtomic(cache / manifestName, *mr);
                        WriteFileAtomic(cache / sigName, *sr);
                        PackageVersionRecord record{version, static_cast<int64_t>(mr->size()),
                                                    PackageVersionRecord::kManifestRecordVersion};
                        WriteFileAtomic(cache / recordName, record.ToJson());
                        job->manifest = std::make_shared<const PackageManifest>(std::move(*m));
                    } catch (const std::exception& e) {
                        job->error = e.what();
                    }
                }
            }
            break;  // a server that answered decides; a refused manifest is not retried elsewhere
        }
        job->done.store(true, std::memory_order_release);
    });
    auto op = std::make_shared<StepOperation>();
    std::weak_ptr<bool> alive = alive_;
    op->onAbort = [job] { job->fetcher.Abort(); };
    op->onStep = [this, alive, job](StepOperation& self) {
        if (!job->done.load(std::memory_order_acquire)) return;
        if (alive.expired()) return self.Finish(false, "package destroyed");
        if (!job->manifest) return self.Finish(false, job->error.empty() ? "manifest update failed" : job->error);
        SetManifest(job->manifest);
        self.Finish(true);
    };
    AsyncOperation::Start(op);
    return op;
}

std::shared_ptr<ResourceDownloaderOperation> ResourcePackage::CreateResourceDownloader(std::vector<std::string> tags,
                                                                                       int downloadingMaxNumber,
                                                                                       int failedTryAgain,
                                                                                       int timeoutSeconds) {
    ResourceDownloaderOperation::Settings s;
    s.packageName = name_;
    s.downloadingMaxNumber = downloadingMaxNumber;
    s.failedTryAgain = failedTryAgain;
    s.timeoutSeconds = timeoutSeconds;
    if (initialized_ && params_.playMode == PlayMode::HostPlayMode && manifest_) {
        s.defaultServer = params_.defaultHostServer;
        s.fallbackServer = params_.fallbackHostServer;
        s.cacheFolder = CacheFolder();
        std::set<std::string> wanted(tags.begin(), tags.end());
        for (const auto& b : manifest_->bundles) {
            bool tagged = std::any_of(b.tags.begin(), b.tags.end(), [&](const std::string& t) { return wanted.count(t); });
            if (!tagged) continue;
            if (CheckBundleFile(s.cacheFolder / b.name, b)) continue;
            if (BuiltinFileExists(b.name)) continue;
            s.files.push_back(b);
        }
    }
    return std::make_shared<ResourceDownloaderOperation>(std::move(s));
}

std::shared_ptr<AsyncOperation> ResourcePackage::ClearCacheFilesAsync(ClearCacheMode mode) {
    if (!initialized_) return Done(false, "package " + name_ + " is not initialised");
    auto op = std::make_shared<StepOperation>();
    fs::path cache = params_.playMode == PlayMode::HostPlayMode ? CacheFolder() : fs::path();
    std::set<std::string> keep;
    if (manifest_ && mode == ClearCacheMode::ClearUnusedBundleFiles)
        for (const auto& b : manifest_->bundles) keep.insert(b.name);
    op->onStep = [cache, keep](StepOperation& self) {
        std::error_code ec;
        if (!cache.empty() && fs::is_directory(cache, ec)) {
            for (const auto& e : fs::directory_iterator(cache, ec)) {
                std::string n = e.path().filename().string();
                bool temp = n.find(".tmp.") != std::string::npos;
                if (!temp && (n.ends_with(".version") || n.ends_with(".manifest") || n.ends_with(".manifest.sig")))
                    continue;
                if (!temp && keep.count(n)) continue;
                std::error_code rm;
                fs::remove(e.path(), rm);
            }
        }
        self.Finish(true);
    };
    AsyncOperation::Start(op);
    return op;
}

bool ResourcePackage::CheckLocationValid(std::string_view address) const {
    return manifest_ && manifest_->FindAsset(address) != nullptr;
}

std::vector<std::string> ResourcePackage::GetBundleNameList() const {
    return manifest_ ? manifest_->BundleNameList : std::vector<std::string>{};
}
std::vector<std::string> ResourcePackage::GetDependBundleNameList() const {
    return manifest_ ? manifest_->DependBundleNameList : std::vector<std::string>{};
}
std::vector<std::string> ResourcePackage::GetAssemblyAddresses() const {
    return manifest_ ? manifest_->AssemblyAddresses : std::vector<std::string>{};
}
std::vector<std::string> ResourcePackage::GetDependAssemblyAddresses() const {
    return manifest_ ? manifest_->DependAssemblyAddresses : std::vector<std::string>{};
}

AssetHandle ResourcePackage::LoadAssetSync(const std::string& address) { return Load(address, LoadKind::Asset, true, true); }
AssetHandle ResourcePackage::LoadAssetAsync(const std::string& address) { return Load(address, LoadKind::Asset, false, true); }
AssetHandle ResourcePackage::LoadRawFileSync(const std::string& address) { return Load(address, LoadKind::RawFile, true, true); }
AssetHandle ResourcePackage::LoadRawFileAsync(const std::string& address) {
    return Load(address, LoadKind::RawFile, false, true);
}
AssetHandle ResourcePackage::LoadSceneSync(const std::string& address, bool activateOnLoad) {
    return Load(address, LoadKind::Scene, true, activateOnLoad);
}
AssetHandle ResourcePackage::LoadSceneAsync(const std::string& address, bool activateOnLoad, int) {
    return Load(address, LoadKind::Scene, false, activateOnLoad);
}

namespace {
struct ReadJob {
    std::atomic<bool> done{false};
    std::optional<Result<Detail::EntryData>> entry;  // set before done
};
}  // namespace

AssetHandle ResourcePackage::Load(const std::string& address, LoadKind kind, bool sync, bool activateOnLoad) {
    auto op = std::make_shared<Detail::LoadOperation>();
    AssetHandle handle(op);
    if (!initialized_ || initStatus_ != OperationStatus::Succeed) {
        op->Finish(false, "package " + name_ + " is not initialised");
        return handle;
    }
    std::string key = (kind == LoadKind::RawFile ? "raw:" : "asset:") + address;
    // Builds on the main thread; shares a live object of the address.
    auto complete = [this, key, address, kind, activateOnLoad](Detail::LoadOperation& self,
                                                               const Result<Detail::EntryData>& entry) {
        if (kind != LoadKind::Scene) {
            if (auto it = loaded_.find(key); it != loaded_.end())
                if (auto live = it->second.lock()) {
                    if (!self.released) self.result = live;
                    return self.Finish(true);
                }
        }
        if (!entry) return self.Finish(false, entry.Error());
        auto build = [&]() -> Result<std::shared_ptr<Detail::LoadedAsset>> {
            try {
                return kind == LoadKind::Scene ? Detail::BuildScene(address, *entry)
                                               : Detail::BuildAsset(address, *entry, kind == LoadKind::RawFile);
            } catch (const std::exception& e) {
                return Failure{e.what()};
            }
        };
        auto built = build();
        if (!built) return self.Finish(false, built.Error());
        if (kind == LoadKind::Scene) {
            if (activateOnLoad && !SceneManager::LoadScene(address)) return self.Finish(false, "cannot load scene " + address);
        } else {
            loaded_[key] = *built;
        }
        if (!self.released) self.result = *built;
        self.Finish(true);
    };
    if (kind != LoadKind::Scene) {
        if (auto it = loaded_.find(key); it != loaded_.end())
            if (auto live = it->second.lock()) {
                op->result = live;
                op->Finish(true);
                return handle;
            }
    }
    auto view = View();
    if (sync) {
        complete(*op, Detail::ReadEntry(*view, address));
        return handle;
    }
    auto job = std::make_shared<ReadJob>();
    WorkerPool::Shared().Submit([job, view, address] {
        job->entry = Detail::ReadEntry(*view, address);
        job->done.store(true, std::memory_order_release);
    });
    std::weak_ptr<bool> alive = alive_;
    op->onStep = [job, alive, complete](Detail::StepOperation& base) {
        if (!job->done.load(std::memory_order_acquire)) return;
        auto& self = static_cast<Detail::LoadOperation&>(base);
        if (alive.expired()) return self.Finish(false, "package destroyed");
        complete(self, job->entry.value());
    };
    AsyncOperation::Start(op);
    return handle;
}

Task<void> ResourcePackage::LoadAssembly(std::string passwd) {
    Engine::WipeOnExit wipeKey(passwd);
    if (isAssemblyLoaded) co_return;
    auto decryption = params_.decryptionServices;
    for (const auto& address : GetAssemblyAddresses()) {
        AssetHandle h = LoadRawFileSync(address);
        ReleaseOnExit release(h, ReleaseOnExit::Bytes::Wipe);
        if (h.Status() != OperationStatus::Succeed)
            throw std::runtime_error("LoadAssembly: " + address + ": " + h.LastError());
        if (!decryption) throw std::runtime_error("LoadAssembly: no decryption services for " + address);
        // Decrypted straight into the memory file the module is mapped from.
        std::span<const uint8_t> encrypted = h.GetRawFileData();
        auto result = Modules::ModuleLoader::LoadFromSource(address, [&](Modules::ModuleImageSink& sink) {
            return decryption->DecryptModuleInto(encrypted, passwd, sink);
        });
        if (result.code == Modules::LoadCode::NoImage)
            throw std::runtime_error("LoadAssembly: " + address + " is not an encrypted module or does not decrypt");
        if (!result.Ok() && result.code != Modules::LoadCode::AlreadyLoaded)
            throw std::runtime_error("LoadAssembly: " + address + ": " + result.message);
    }
    isAssemblyLoaded = true;
}

}  // namespace Engine::Assets

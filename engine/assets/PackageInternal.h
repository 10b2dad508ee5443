#pragma once
// Internals of the package manager shared by its sources. Not part of the public API.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/AsyncOperation.h"
#include "engine/assets/Manifest.h"
#include "engine/assets/PackageTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/net/Url.h"

namespace Engine {
class GameObject;
namespace Net {
class BlockingRequest;
}
}  // namespace Engine

namespace Engine::Assets::Detail {

// What a load needs of its package, fixed when the load starts, so worker reads never touch the
// package itself.
struct PackageView {
    std::string packageName;
    PlayMode mode = PlayMode::HostPlayMode;
    std::shared_ptr<const PackageManifest> manifest;
    std::filesystem::path simulateFolder;
    std::filesystem::path builtinFolder;
    std::filesystem::path cacheFolder;
    std::shared_ptr<IDecryptionServices> decryption;
};

struct EntryData {
    EntryKind kind = EntryKind::RawFile;
    std::vector<uint8_t> bytes;
};

// Reads one address from the package's files: the loose file (simulation), or its bundle (cache
// bundles are checked against the manifest first). Any thread.
Result<EntryData> ReadEntry(const PackageView& view, const std::string& address);

// A loaded asset object shared by every load of its address; destroyed with the last load.
struct LoadedAsset {
    std::string address;
    std::unique_ptr<Object> object;  // text and data assets
    Handle<GameObject> templateObject;
    std::string sceneName;
    ~LoadedAsset();
    Object* Get() const;
};

// Builds the object of an entry on the main thread (JSON parse, template objects, scene
// registration).
Result<std::shared_ptr<LoadedAsset>> BuildAsset(const std::string& address, const EntryData& entry, bool rawFile);
Result<std::shared_ptr<LoadedAsset>> BuildScene(const std::string& address, const EntryData& entry);

// The operation behind an AssetHandle.
class LoadOperation final : public StepOperation {
public:
    std::shared_ptr<LoadedAsset> result;
    bool released = false;
};

// An HTTP GET on a worker with a bounded body; Abort from any thread.
class Fetcher {
public:
    // The body, or why there is none. `onBytes` receives the body bytes read so far.
    Result<std::vector<uint8_t>> Get(const std::string& url, uint64_t maxBytes, int timeoutSeconds,
                                     const std::function<void(uint64_t)>& onBytes = {});
    void Abort();
    bool Aborted() const { return aborted_.load(); }

private:
    std::mutex mutex_;
    Net::BlockingRequest* active_ = nullptr;
    std::atomic<bool> aborted_{false};
};

// A function run on the shared worker pool whose result the main thread polls.
template <typename R>
struct WorkerJob {
    std::atomic<bool> done{false};
    R value{};
};

std::string JoinUrl(const std::string& base, const std::string& file);
using Net::IsHttpUrl;

}  // namespace Engine::Assets::Detail

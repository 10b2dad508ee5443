#pragma once
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/modules/ModuleImageSink.h"

namespace Engine::Assets {

// How a package finds its files.
enum class PlayMode : int32_t {
    EditorSimulateMode = 0,  // a loose folder: every file is an address, nothing is bundled
    OfflinePlayMode = 1,     // only the built-in tree under the streaming path
    HostPlayMode = 2,        // cache under the persistent path, then built-in files, then the server
};

enum class OperationStatus : int32_t { None = 0, Succeed = 1, Failed = 2 };

// The file a bundle is read from, as the hooks see it.
struct BundleFileInfo {
    std::string BundleName;
    std::string FilePath;
};

// How bundle files are read, and how encrypted code modules are turned back into plain images.
// Called on the main thread and on worker threads: implementations keep no shared state.
class VORN_ENGINE_API IDecryptionServices {
public:
    virtual ~IDecryptionServices();
    // Where the bundle's data begins inside its file.
    virtual uint64_t LoadFromFileOffset(const BundleFileInfo& info) = 0;
    // The bundle's bytes from memory; empty when the service does not read that way (it may throw).
    virtual std::vector<uint8_t> LoadFromMemory(const BundleFileInfo& info) = 0;
    // An open stream over the bundle's whole file, or null; the caller owns it.
    virtual std::unique_ptr<std::istream> LoadFromStream(const BundleFileInfo& info) = 0;
    virtual uint32_t GetManagedReadBufferSize() = 0;
    // Plain image of an encrypted module file, or nullopt when the bytes are not in the encrypted
    // form or do not decrypt with the key text. The caller wipes the result.
    virtual std::optional<std::vector<uint8_t>> DecryptModule(std::span<const uint8_t> encrypted,
                                                              std::string_view keyText);
    // The same, written into `sink` in pieces as it is decrypted; false in the same cases, and
    // then what the sink holds is not an image. The package loads modules this way. By default
    // the plain image from DecryptModule, written in one piece and wiped.
    virtual bool DecryptModuleInto(std::span<const uint8_t> encrypted, std::string_view keyText,
                                   Modules::ModuleImageSink& sink);
};

// Whether a file is among the application's built-in files.
class VORN_ENGINE_API IQueryServices {
public:
    virtual ~IQueryServices();
    virtual bool QueryStreamingAssets(const std::string& packageName, const std::string& fileName) = 0;
};

// Build side: how one bundle is encrypted.
struct EncryptFileInfo {
    std::string BundleName;
    std::string FilePath;
};
struct EncryptResult {
    int32_t LoadMethod = 0;  // 0: the normal load method
    std::vector<uint8_t> EncryptedData;  // empty: the file is stored as it is
};
class VORN_ENGINE_API IEncryptionServices {
public:
    virtual ~IEncryptionServices();
    virtual EncryptResult Encrypt(const EncryptFileInfo& info) = 0;
};

// Initialisation of a package. Fields a mode does not use are ignored.
struct InitializeParameters {
    PlayMode playMode = PlayMode::HostPlayMode;
    std::shared_ptr<IDecryptionServices> decryptionServices;  // offline, host
    std::shared_ptr<IQueryServices> queryServices;            // host: asked before a built-in file is read
    std::string defaultHostServer;                            // host: server tree address
    std::string fallbackHostServer;                           // host: tried when the default fails
    std::filesystem::path simulateFolder;                     // simulation: the package's source folder
    std::vector<std::string> simulateAssemblyAddresses;       // simulation: modules of the folder, in order
    // Roots; empty takes Engine::Paths (streaming path, persistent path + "/PackageCache").
    std::filesystem::path builtinRoot;
    std::filesystem::path cacheRoot;
};

enum class ClearCacheMode { ClearAllBundleFiles, ClearUnusedBundleFiles };

}  // namespace Engine::Assets

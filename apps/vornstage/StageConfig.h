#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "startup/StartUp.h"

namespace VornStage {

// A host configuration for `vornstage run`: what the host answers, where the stage keeps its
// files, the package and keys, and the boot scene's fields. Relative paths are relative to the
// configuration file's folder.
//
//   {
//     "appInfo": ["device", "5.0.1", "channel", "1.2.0", "https://api.example/"],  (or one raw text)
//     "characterConfigPath": "avatar.json",
//     "assets": ["BuildinFiles/DefaultPackage/x.bundle"],  (absent: files under the streaming folder)
//     "paths": {"data": ".", "persistent": "p", "streaming": "s", "cache": "c"},
//     "reachability": 2,
//     "boot": {"playMode": 2, "isLocalServer": false, "localServerPath": "", "localManifest": "",
//              "packageName": "DefaultPackage"},
//     "keys": {"modulePassword": "...", "iv": "...", "publicKey": "...", "publicKeyFile": "sample.pub"}
//   }
struct StageConfig {
    // The text unityGetAppInfo answers; nullopt answers null.
    std::optional<std::string> appInfoReply;
    std::optional<std::string> characterConfigPath;
    // Asset paths CheckAssetExist answers true for; nullopt: files that exist under the streaming folder.
    std::optional<std::vector<std::string>> assets;

    std::string dataPath;
    std::string persistentPath;
    std::string streamingPath;
    std::string cachePath;
    std::optional<int> reachability;

    Corvalo::BootPlayMode playMode = Corvalo::BootPlayMode::HostPlayMode;
    bool isLocalServer = false;
    std::string localServerPath;
    std::string localManifest;
    std::string packageName = "DefaultPackage";

    std::optional<std::string> modulePassword;
    std::optional<std::string> iv;
    // The key that server manifests are signed with: its text, or a file holding it.
    std::optional<std::string> publicKey;
    std::optional<std::string> publicKeyFile;

    // Throws std::runtime_error naming the file and the fault; `Load` reads at most 4 MiB, and
    // refuses a `publicKeyFile` (when it is the key used) that holds no public key.
    static StageConfig Load(const std::string& path);
    static StageConfig Parse(const std::string& text, const std::string& baseFolder);

    // The key text in the file `path` (at most 1 MiB), a public key in either form the signature
    // check takes; throws std::runtime_error naming the option and the path.
    static std::string ReadPublicKeyFile(const std::string& path);
};

}  // namespace VornStage

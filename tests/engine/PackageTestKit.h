#pragma once
// Builds small package trees for the package manager tests and pumps frames until an operation ends.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Bundle.h"
#include "engine/assets/Integrity.h"
#include "engine/assets/Manifest.h"
#include "engine/assets/PackageTree.h"
#include "engine/assets/Signature.h"
#include "engine/assets/VersionRecord.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace VornTest {

struct KitFile {
    std::string address;
    Engine::Assets::EntryKind kind = Engine::Assets::EntryKind::RawFile;
    std::string bytes;
};

// One bundle per file, named "<n>.bundle" in file order, tagged "buildin"; with `oneBundle`, every
// file in "0.bundle".
struct PackageKit {
    std::string package = "DefaultPackage";
    std::string version = "v1";
    std::vector<KitFile> files;
    bool oneBundle = false;
    std::vector<std::string> assemblyAddresses;
    Engine::Assets::Signature::KeyPair keys = Engine::Assets::Signature::GenerateKeyPair();

    Engine::Assets::PackageManifest manifest;
    Engine::Assets::PackageTree::Contents contents;
    std::string crc;

    void Make() {
        using namespace Engine::Assets;
        manifest = PackageManifest{};
        manifest.packageName = package;
        manifest.packageVersion = version;
        manifest.AssemblyAddresses = assemblyAddresses;
        manifest.DependAssemblyAddresses = {"Depend/one.bytes"};
        contents = PackageTree::Contents{};
        contents.package = package;
        auto addBundle = [&](const std::vector<BundleEntry>& entries) {
            auto bytes = BundleFormat::Write(entries);
            ManifestBundle b;
            b.name = std::to_string(manifest.bundles.size()) + ".bundle";
            b.size = bytes.size();
            b.crc = Crc32Text(bytes);
            b.sha256 = Sha256(bytes);
            b.tags = {"buildin"};
            manifest.BundleNameList.push_back(b.name);
            manifest.bundles.push_back(b);
            contents.bundles[b.name] = bytes;
        };
        std::vector<BundleEntry> all;
        for (size_t i = 0; i < files.size(); ++i) {
            const auto& f = files[i];
            BundleEntry entry{f.address, f.kind, {f.bytes.begin(), f.bytes.end()}};
            manifest.assets.push_back({f.address, f.kind, static_cast<uint32_t>(oneBundle ? 0 : i)});
            if (oneBundle)
                all.push_back(std::move(entry));
            else
                addBundle({entry});
        }
        if (oneBundle) addBundle(all);
        manifest.DependBundleNameList = {};
        contents.manifest = ManifestFormat::Write(manifest);
        auto sig = Signature::Sign(keys.privatePem, contents.manifest);
        contents.signature.assign(sig.begin(), sig.end());
        crc = Crc32Text(contents.manifest);
    }
    void WriteServer(const std::filesystem::path& folder) {
        auto c = contents;
        c.versions = {version};
        Engine::Assets::PackageTree::Write(folder, c);
    }
    // The built-in copy, with records for "buildin" and the version.
    void WriteBuiltin(const std::filesystem::path& root) {
        auto c = contents;
        c.versions = {"buildin", version};
        Engine::Assets::PackageTree::Write(Engine::Assets::PackageTree::BuiltinFolder(root, package), c);
    }
};

// Steps frames until done() holds (worker results arrive in real time); false after the limit.
inline bool PumpUntil(const std::function<bool()>& done, double& clock, int maxFrames = 20000) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        clock += 1.0 / 64.0;
        Engine::Runtime::Tick();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace VornTest

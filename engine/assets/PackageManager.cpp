#include "engine/assets/PackageManager.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/assets/SafeName.h"
#include "engine/core/Runtime.h"

namespace Engine::Assets {

namespace {
struct State {
    bool initialized = false;
    int timeSliceMs = PackageManager::kMinTimeSliceMs;
    std::map<std::string, std::unique_ptr<ResourcePackage>, std::less<>> packages;
    ResourcePackage* defaultPackage = nullptr;
    std::string publicKey;
    bool hooked = false;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void PackageManager::Initialize() {
    auto& s = S();
    if (!s.hooked) {
        s.hooked = true;
        Runtime::AddFrameHook(
            FramePhase::Update,
            [] {
                if (S().initialized) AsyncOperation::UpdateAll(S().timeSliceMs);
            },
            true);
        Runtime::AddResetHook([] { PackageManager::Destroy(); });
    }
    s.initialized = true;
}

bool PackageManager::IsInitialized() { return S().initialized; }

void PackageManager::Destroy() {
    auto& s = S();
    AsyncOperation::ClearAll();
    s.defaultPackage = nullptr;
    s.packages.clear();
    s.initialized = false;
    s.timeSliceMs = kMinTimeSliceMs;
}

void PackageManager::SetOperationSystemMaxTimeSlice(int milliseconds) {
    S().timeSliceMs = std::max(milliseconds, kMinTimeSliceMs);
}
int PackageManager::OperationSystemMaxTimeSlice() { return S().timeSliceMs; }

ResourcePackage* PackageManager::CreatePackage(const std::string& packageName, const std::string& packageVersion) {
    auto& s = S();
    if (!s.initialized) throw std::logic_error("the package manager is not initialised");
    if (packageName.empty()) throw std::invalid_argument("the package name is empty");
    if (!IsSafePackageName(packageName)) throw std::invalid_argument("unsafe package name \"" + packageName + "\"");
    if (!IsSafeVersion(packageVersion)) throw std::invalid_argument("unsafe package version \"" + packageVersion + "\"");
    if (s.packages.count(packageName)) throw std::logic_error("package " + packageName + " exists");
    auto p = std::make_unique<ResourcePackage>(packageName, packageVersion);
    ResourcePackage* raw = p.get();
    s.packages.emplace(packageName, std::move(p));
    return raw;
}

bool PackageManager::DestroyPackage(std::string_view packageName) {
    auto& s = S();
    auto it = s.packages.find(packageName);
    if (it == s.packages.end()) return false;
    if (s.defaultPackage == it->second.get()) s.defaultPackage = nullptr;
    s.packages.erase(it);
    return true;
}

ResourcePackage* PackageManager::GetPackage(std::string_view packageName) {
    auto& p = S().packages;
    auto it = p.find(packageName);
    return it == p.end() ? nullptr : it->second.get();
}

bool PackageManager::ContainsPackage(std::string_view packageName) { return GetPackage(packageName) != nullptr; }
void PackageManager::SetDefaultPackage(ResourcePackage* package) { S().defaultPackage = package; }
ResourcePackage* PackageManager::DefaultPackage() { return S().defaultPackage; }
void PackageManager::SetManifestPublicKey(std::string key) { S().publicKey = std::move(key); }
std::string PackageManager::ManifestPublicKey() { return S().publicKey; }

}  // namespace Engine::Assets

#include "download/VornSysUpdater.h"

#include <atomic>

#include "download/VornDownloadManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace VornSys::Download {
namespace {
VornSysUpdater* g_instance = nullptr;  // main thread

const bool g_registered = [] {
    Engine::ComponentRegistry::Register<VornSysUpdater>("VornSysUpdater");
    Engine::Runtime::AddAfterFirstSceneLoad(&VornSysUpdater::InitializeOnLoad);
    return true;
}();
}  // namespace

VornSysUpdater::VornSysUpdater() = default;

VornSysUpdater::~VornSysUpdater() {
    if (g_instance == this) g_instance = nullptr;
}

VornSysUpdater* VornSysUpdater::Instance() { return g_instance; }

bool VornSysUpdater::busy() const { return Engine::Time::RealtimeSinceStartup() - time_ >= maxUpdateTimeSlice; }

void VornSysUpdater::InitializeOnLoad() {
    (void)g_registered;
    if (Engine::FindObjectOfType<VornSysUpdater>(true)) return;
    Engine::GameObject* object = Engine::GameObject::Create("VornSysUpdater");
    object->AddComponent<VornSysUpdater>();
    Engine::DontDestroyOnLoad(object);
}

void VornSysUpdater::Awake() { g_instance = this; }

void VornSysUpdater::Update() {
    if (!VornDownloadManager::Working()) return;
    time_ = Engine::Time::RealtimeSinceStartup();
    VornDownloadManager::UpdateAll(time_ + maxUpdateTimeSlice);
    if (auto fn = updated) fn();
}

void VornSysUpdater::OnDestroy() {
    if (g_instance == this) g_instance = nullptr;
    VornDownloadManager::ClearAllDownloads();
}

}  // namespace VornSys::Download

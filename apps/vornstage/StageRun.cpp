#include "apps/vornstage/StageRun.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "apps/vornstage/StageHost.h"
#include "bridge/NativeBridge.h"
#include "download/VornSysUpdater.h"
#include "engine/assets/PackageManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/HostMessages.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reachability.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/java/EmbeddedJvm.h"
#include "engine/java/Interop.h"
#include "engine/java/JniBackend.h"
#include "startup/EncryptionSettings.h"
#include "startup/StartUp.h"

namespace VornStage {
namespace {

namespace fs = std::filesystem;

// Paces frames at the requested rate of real time.
class FrameClock {
public:
    explicit FrameClock(double fps) : fps_(fps), next_(std::chrono::steady_clock::now()) {}
    void Frame() {
        Engine::Runtime::Tick();
        if (!(fps_ > 0)) return;
        next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps_));
        auto now = std::chrono::steady_clock::now();
        if (next_ > now)
            std::this_thread::sleep_until(next_);
        else
            next_ = now;  // running late: do not try to catch up in a burst
    }

private:
    double fps_;
    std::chrono::steady_clock::time_point next_;
};

void ApplySettings(const StageConfig& config, const RunOptions& options) {
    if (!config.dataPath.empty()) Engine::Paths::SetDataPath(config.dataPath);
    if (!config.streamingPath.empty()) Engine::Paths::SetStreamingAssetsPath(config.streamingPath);
    std::string persistent = config.persistentPath;
    std::string cache = config.cachePath;
    if (options.out) {
        fs::path root = fs::absolute(fs::path(*options.out));
        persistent = (root / "persistent").string();
        cache = (root / "cache").string();
    }
    if (!persistent.empty()) {
        fs::create_directories(persistent);
        Engine::Paths::SetPersistentDataPath(persistent);
    }
    if (!cache.empty()) {
        fs::create_directories(cache);
        Engine::Paths::SetTemporaryCachePath(cache);
    }
    Engine::Prefs::SetFilePath(Engine::Paths::PersistentDataPath() + "/prefs.json");
    if (config.reachability) Engine::Reachability::Set(static_cast<Engine::NetworkReachability>(*config.reachability));
    using VornSys::Patch::Encryption::EncryptionSettings;
    if (config.modulePassword) EncryptionSettings::SetModulePassword(*config.modulePassword);
    if (config.iv) EncryptionSettings::SetStrIV(*config.iv);
    if (config.publicKey) {
        Engine::Assets::PackageManager::SetManifestPublicKey(*config.publicKey);
    } else if (config.publicKeyFile) {
        std::ifstream in(*config.publicKeyFile, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the public key " + *config.publicKeyFile);
        Engine::Assets::PackageManager::SetManifestPublicKey(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
}

}  // namespace

int RunStage(const StageConfig& config, const RunOptions& options, std::FILE* out) {
    try {
        ApplySettings(config, options);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("vornstage: ") + e.what());
        return kExitUsage;
    }
    StageOutput output(out);
    std::optional<FakeStageHost> fakeHost;
    std::shared_ptr<Engine::Java::Interop> previousBackend;
    if (options.jniClassPath) {
        try {
            Engine::Java::JvmSettings jvm;
            jvm.options.push_back("-Djava.class.path=" + *options.jniClassPath);
            for (const std::string& o : options.jvmOptions) jvm.options.push_back(o);
            previousBackend = Engine::Java::SetBackend(
                std::make_shared<Engine::Java::JniBackend>(Engine::Java::EmbeddedJvm::Start(jvm)));
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("vornstage: ") + e.what());
            return kExitUsage;
        }
    } else {
        fakeHost.emplace(config, output);
    }
    std::vector<std::shared_ptr<VornSys::Base::IRelease>> tokens;
    if (options.traceEvents) tokens = TraceEvents(output);

    Engine::SceneManager::RegisterScene("Boot", [config](Engine::Scene&) {
        Engine::GameObject* go = Engine::GameObject::Create("StartUp");
        auto* boot = go->AddComponent<Corvalo::StartUp>();
        boot->playMode = config.playMode;
        boot->isLocalServer = config.isLocalServer;
        boot->localServerPath = config.localServerPath;
        boot->localManifest = config.localManifest;
        boot->packageName = config.packageName;
    });
    Corvalo::NativeBridge::Instance();
    // The downloader's per-frame driver comes with the first scene.
    Engine::Runtime::AddAfterFirstSceneLoad(&VornSys::Download::VornSysUpdater::InitializeOnLoad);
    Engine::SceneManager::LoadScene("Boot");

    FrameClock clock(options.fps);
    int code = kExitOk;
    std::map<std::string, int, std::less<>> consumed;
    for (const ScriptStep& step : options.script) {
        switch (step.kind) {
            case ScriptStep::Kind::Call:
                if (step.text)
                    Engine::HostMessages::Post(Corvalo::NativeBridge::ObjectName(), step.name, *step.text);
                else
                    Engine::HostMessages::Post(Corvalo::NativeBridge::ObjectName(), step.name);
                break;
            case ScriptStep::Kind::Focus:
                Engine::HostMessages::PostFocus(step.focus);
                break;
            case ScriptStep::Kind::Frames:
                for (int i = 0; i < step.count; ++i) clock.Frame();
                break;
            case ScriptStep::Kind::Wait: {
                // Each wait takes one notification of that name, also one that came earlier.
                int& taken = consumed[step.name];
                int frames = 0;
                while (output.Count(step.name) <= taken && frames < step.count) {
                    clock.Frame();
                    ++frames;
                }
                if (output.Count(step.name) <= taken) {
                    Engine::Log::Error("vornstage: line " + std::to_string(step.line) + ": no " + step.name + " within " +
                                       std::to_string(step.count) + " frames");
                    code = kExitWaitTimedOut;
                } else {
                    ++taken;
                }
                break;
            }
        }
        if (code != kExitOk) break;
    }
    int tail = options.frames >= 0 ? options.frames : (options.hasScript ? 1 : 300);
    if (code == kExitOk)
        for (int i = 0; i < tail; ++i) clock.Frame();
    for (auto& token : tokens) token->Release();
    Engine::Runtime::Reset();
    if (options.jniClassPath) Engine::Java::SetBackend(previousBackend);
    return code;
}

}  // namespace VornStage

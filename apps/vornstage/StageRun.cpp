/*
 * Boots the stage, plays a host script against it frame by frame and turns the outcome into an
 * exit code. RunStage applies the settings, installs a host backend (a JVM one wrapped in
 * HostWatch, or the fake one), registers and loads the boot scene, and then works through the
 * steps. FrameClock drives the engine's ticks, and StageOutput's counts tell a wait when its
 * notification has come. The engine's settings and backend are process-wide, so the order matters:
 * settings first, then the host, then the scene, and at the end the engine is reset while the host
 * is still installed.
 */
#include "apps/vornstage/StageRun.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "apps/vornstage/StageHost.h"
#include "bridge/NativeBridge.h"
#include "download/VornSysUpdater.h"
#include "engine/assets/PackageManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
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
    // The schedule starts at construction, so the clock is built just before the first step and
    // not ahead of the slow JVM start.
    explicit FrameClock(double fps) : fps_(fps), next_(std::chrono::steady_clock::now()) {}
    void Frame() {
        Engine::Runtime::Tick();
        ++frames_;
        // Zero, a negative rate and NaN all fail this test and run frames back to back.
        if (!(fps_ > 0)) return;
        // Deadlines add up from the previous one, not from now, so small delays do not accumulate.
        // At 50 fps the period is 20 ms: a 5 ms frame sleeps about 15 ms, while a 30 ms frame
        // moves the schedule to the present.
        next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps_));
        auto now = std::chrono::steady_clock::now();
        if (next_ > now)
            std::this_thread::sleep_until(next_);
        else
            next_ = now;  // running late: do not try to catch up in a burst
    }

    // Counts ticks from steps and tail together; RunStage uses it to tell whether the boot had a
    // first frame at all.
    int Frames() const { return frames_; }

private:
    int frames_ = 0;
    double fps_;
    std::chrono::steady_clock::time_point next_;
};

// The real host seen through: forwards every call and notes whether the boot's update error
// reached the host.
class HostWatch : public Engine::Java::Interop {
public:
    explicit HostWatch(std::shared_ptr<Engine::Java::Interop> host) : host_(std::move(host)) {}
    Engine::Java::Class FindClass(std::string_view name) override { return host_->FindClass(name); }
    Engine::Java::Object GetStaticObjectField(const Engine::Java::Class& cls, std::string_view field,
                                              std::string_view typeName) override {
        return host_->GetStaticObjectField(cls, field, typeName);
    }
    Engine::Java::Object NewObject(const Engine::Java::Class& cls, std::span<const Engine::Java::Value> args) override {
        return host_->NewObject(cls, args);
    }
    Engine::Java::Value Call(const Engine::Java::Object& target, std::string_view method,
                             const Engine::Java::Returns& result, std::span<const Engine::Java::Value> args) override {
        Engine::Java::Value v = host_->Call(target, method, result, args);
        // Set only after the host's method returned, so a call that throws is not noted as having
        // reached the host.
        if (method == "unityUpdateError") updateError_ = true;
        return v;
    }
    Engine::Java::Value CallStatic(const Engine::Java::Class& cls, std::string_view method,
                                   const Engine::Java::Returns& result,
                                   std::span<const Engine::Java::Value> args) override {
        return host_->CallStatic(cls, method, result, args);
    }
    bool UpdateError() const { return updateError_; }

private:
    std::shared_ptr<Engine::Java::Interop> host_;
    // Atomic so that a call from another thread can set it while RunStage reads it.
    std::atomic<bool> updateError_{false};
};

// Empty or unset values leave the engine's current setting alone. Exceptions, such as a folder
// that cannot be made or a bad key file, go up to RunStage, which answers with kExitUsage.
void ApplySettings(const StageConfig& config, const RunOptions& options) {
    if (!config.dataPath.empty()) Engine::Paths::SetDataPath(config.dataPath);
    if (!config.streamingPath.empty()) Engine::Paths::SetStreamingAssetsPath(config.streamingPath);
    std::string persistent = config.persistentPath;
    std::string cache = config.cachePath;
    // An output folder overrides the configured persistent and cache paths, but not the data and
    // streaming paths.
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
    // Has to follow the persistent path, from which the file's place is derived.
    Engine::Prefs::SetFilePath(Engine::Paths::PersistentDataPath() + "/prefs.json");
    if (config.reachability) Engine::Reachability::Set(static_cast<Engine::NetworkReachability>(*config.reachability));
    using VornSys::Patch::Encryption::EncryptionSettings;
    if (config.modulePassword) EncryptionSettings::SetModulePassword(*config.modulePassword);
    if (config.iv) EncryptionSettings::SetStrIV(*config.iv);
    // A key given as text wins, and the file is then not opened.
    if (config.publicKey) {
        Engine::Assets::PackageManager::SetManifestPublicKey(*config.publicKey);
    } else if (config.publicKeyFile) {
        Engine::Assets::PackageManager::SetManifestPublicKey(StageConfig::ReadPublicKeyFile(*config.publicKeyFile));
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
    // Declared before the host and the tokens, so it is destroyed after them; both write into it
    // through references.
    StageOutput output(out);
    std::optional<FakeStageHost> fakeHost;
    std::shared_ptr<Engine::Java::Interop> previousBackend;
    std::shared_ptr<HostWatch> jniHost;
    if (options.jniClassPath) {
        try {
            Engine::Java::JvmSettings jvm;
            jvm.options.push_back("-Djava.class.path=" + *options.jniClassPath);
            for (const std::string& o : options.jvmOptions) jvm.options.push_back(o);
            // Starting the JVM can throw; SetBackend is reached only after that, so this failure
            // leaves the previous backend in place.
            jniHost = std::make_shared<HostWatch>(
                std::make_shared<Engine::Java::JniBackend>(Engine::Java::EmbeddedJvm::Start(jvm)));
            previousBackend = Engine::Java::SetBackend(jniHost);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("vornstage: ") + e.what());
            return kExitUsage;
        }
        // Without the host's bridge class the boot could only fail unheard.
        try {
            Engine::Java::FindClass(Corvalo::NativeBridge::kHostClass);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("vornstage: host class ") + Corvalo::NativeBridge::kHostClass +
                               " not found on the class path: " + e.what());
            // The JVM backend is already installed at this point, so leaving early has to put the
            // previous one back.
            Engine::Java::SetBackend(previousBackend);
            return kExitUsage;
        }
    } else {
        fakeHost.emplace(config, output);
    }
    std::vector<std::shared_ptr<VornSys::Base::IRelease>> tokens;
    if (options.traceEvents) tokens = TraceEvents(output);

    // Shared between the scene function, which fills it, and the check after the script, which
    // reads it.
    auto bootHandle = std::make_shared<Engine::Handle<Corvalo::StartUp>>();
    // The configuration is captured by value, so the registered function does not depend on the
    // caller's object. The fields are set right after the component is added, within the scene's
    // construction.
    Engine::SceneManager::RegisterScene("Boot", [config, bootHandle](Engine::Scene&) {
        Engine::GameObject* go = Engine::GameObject::Create("StartUp");
        auto* boot = go->AddComponent<Corvalo::StartUp>();
        *bootHandle = boot;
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
    // Call and focus steps only post a message and run no frame of their own; time passes only in
    // frames and wait steps and in the tail.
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
                // A notification that is already there ends the wait with no frame run. With a
                // count of 1 and nothing taken, the first wait passes at once, but a second wait
                // for the same name needs a count of 2.
                int frames = 0;
                // Matters only when frames run back to back: 600 of them may be over before a
                // download thread has done anything, so real time has to pass too.
                const auto until = std::chrono::steady_clock::now() +
                                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(step.count / kWaitFpsWhenBackToBack));
                while (output.Count(step.name) <= taken) {
                    const bool framesDone = frames >= step.count;
                    // With a positive rate the frame count alone is the limit. Without one, both
                    // the frames and the time must be used up.
                    if (framesDone && (options.fps > 0 || std::chrono::steady_clock::now() >= until)) break;
                    clock.Frame();
                    ++frames;
                    // Past its frames, leave the processor to the threads it waits for.
                    if (framesDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // Counted again rather than remembered, so a notification that arrives from
                // another thread just as the limit is reached still counts.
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
        // The breaks above leave only the switch; this one ends the script after a failed wait.
        if (code != kExitOk) break;
    }
    // An explicit count wins, zero included. Otherwise a script gets one more frame, so that a
    // message posted by its last step still sees a tick, and a run without a script gets 300.
    int tail = options.frames >= 0 ? options.frames : (options.hasScript ? 1 : 300);
    if (code == kExitOk)
        for (int i = 0; i < tail; ++i) clock.Frame();
    // Only the fake host feeds the output's counts, so with a JVM host the answer comes from
    // HostWatch.
    const bool updateError = jniHost ? jniHost->UpdateError() : output.Count("unityUpdateError") > 0;
    // The boot asks the host for its application info in its first frame and stops there, with a
    // log line only, when the answer is unusable.
    const Corvalo::StartUp* boot = bootHandle->get();
    // Without a frame the boot had no chance to ask, so a run of zero frames is not held against
    // it. This is read before the reset below, after which `boot` is not used again.
    const bool noAppInfo = clock.Frames() > 0 && boot && !boot->AppInfo();
    // A timed-out wait keeps its own code even when the boot failed too.
    if (code == kExitOk && (updateError || noAppInfo)) code = kExitBootFailed;
    // Tracing ends before the reset, so events raised while the engine shuts down are not printed.
    for (auto& token : tokens) token->Release();
    Engine::Runtime::Reset();
    // Only the JVM backend is put back by hand; the fake host does it in its destructor when this
    // function returns.
    if (options.jniClassPath) Engine::Java::SetBackend(previousBackend);
    return code;
}

}  // namespace VornStage

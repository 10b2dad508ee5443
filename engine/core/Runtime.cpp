/*
 * Drives one frame at a time over the shared World: Tick runs the phases in a fixed order, calling
 * behaviours first and then that phase's hooks. The World's inFrame flag marks a running frame and
 * makes Tick and Reset refuse to run inside one. Hooks live in one list for all phases, and Reset
 * returns the World and the engine's other shared state to their starting values.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/HostMessages.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/TestAccess.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Engine {

namespace {
// Clears the flag also when an exception leaves Tick; otherwise each later Tick would be refused.
struct InFrameScope {
    World& w;
    explicit InFrameScope(World& world) : w(world) { w.inFrame = true; }
    ~InFrameScope() { w.inFrame = false; }
};

}  // namespace

void Runtime::Tick() {
    auto& w = World::Get();
    // Checked before the scope exists, so a refused nested call does not clear the outer frame's
    // flag.
    if (w.inFrame) throw std::logic_error("Runtime::Tick called inside a frame");
    InFrameScope scope(w);
    Time::BeginFrame();

    HostMessages::Deliver();
    w.RunHooks(FramePhase::HostMessages);

    w.EachBehaviour([](Behaviour* b) {
        if (b->isActiveAndEnabled() && !b->started_) {
            // Set before the call, so Start is not attempted again in a later frame, whatever
            // happens in it. A behaviour that is inactive or disabled now is looked at again next
            // frame.
            b->started_ = true;
            World::Invoke(b, "Start", [&] { b->Start(); });
        }
    });
    w.RunHooks(FramePhase::Start);

    w.EachStarted([](Behaviour* b) { World::Invoke(b, "Update", [&] { b->Update(); }); });
    w.RunHooks(FramePhase::Update);

    w.RunHooks(FramePhase::Routines);

    w.EachStarted([](Behaviour* b) { World::Invoke(b, "LateUpdate", [&] { b->LateUpdate(); }); });
    w.RunHooks(FramePhase::LateUpdate);

    w.RunHooks(FramePhase::Render);

    w.EachStarted([](Behaviour* b) { World::Invoke(b, "OnGUI", [&] { b->OnGUI(); }); });
    w.RunHooks(FramePhase::GUI);

    w.RunHooks(FramePhase::EndOfFrame);

    w.ProcessDestroys();
    // The load runs after this frame's destroys and with the flag down, so InFrame is false for
    // code that it calls. The second pass handles destroys queued during the load, and the flag is
    // raised again for the Destroy hooks.
    w.inFrame = false;
    w.ProcessPendingLoad();
    w.ProcessDestroys();
    w.inFrame = true;
    w.RunHooks(FramePhase::Destroy);

    Input::EndFrame();
    // The counter moves last, so all phases of a frame see the same FrameCount.
    Time::EndFrame();
}

bool Runtime::InFrame() { return World::Get().inFrame; }

std::uint64_t Runtime::AddFrameHook(FramePhase phase, Hook fn, bool engineFirst) {
    auto& w = World::Get();
    auto e = std::make_shared<World::HookEntry>();
    e->id = w.nextHookId++;
    e->phase = phase;
    e->fn = std::move(fn);
    e->engineFirst = engineFirst;
    if (engineFirst) {
        // Keeps the engine's entries ahead of the ordinary ones, each group in order of
        // registration: with E1, N1 in the list, adding E2 gives E1, E2, N1.
        auto it = std::find_if(w.hooks.begin(), w.hooks.end(), [](auto& h) { return !h->engineFirst; });
        w.hooks.insert(it, e);
    } else {
        w.hooks.push_back(e);
    }
    return e->id;
}

void Runtime::RemoveFrameHook(std::uint64_t id) {
    auto& hooks = World::Get().hooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it)
        if ((*it)->id == id) {
            (*it)->removed = true;
            // The entry is shared, so it is marked as removed before it leaves the list, for any
            // other holder of it. An unknown id changes nothing.
            hooks.erase(it);
            return;
        }
}

void Runtime::AddAfterFirstSceneLoad(Hook fn) {
    auto& w = World::Get();
    if (w.loadCount > 0) {
        fn();
        return;
    }
    w.afterFirstLoad.push_back(std::move(fn));
}

std::uint64_t Runtime::AddResetHook(Hook fn) {
    auto& w = World::Get();
    // Drawn from the same counter as frame hook ids, so the two kinds never share one.
    std::uint64_t id = w.nextHookId++;
    w.resetHooks.emplace_back(id, std::move(fn));
    return id;
}

void Runtime::SetFocus(bool focus) { HostMessages::PostFocus(focus); }
bool Runtime::HasFocus() { return World::Get().focus; }

void Runtime::Reset() {
    auto& w = World::Get();
    if (w.inFrame) throw std::logic_error("Runtime::Reset called inside a frame");
    // Runs over a copy, so a hook may register another one, which then waits for the next Reset. A
    // hook that throws a standard exception is logged and the rest still run.
    for (auto& [id, fn] : std::vector<std::pair<std::uint64_t, Hook>>(w.resetHooks)) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("reset hook threw: ") + e.what());
        }
    }
    w.loading = true;  // loads requested by OnDestroy are dropped
    // OnDestroy may create new objects, which a later round then removes; the fixed count ends the
    // loop even if that goes on.
    for (int round = 0; round < 4; ++round) {
        for (Scene* s : w.LoadedScenes()) w.UnloadScene(s);
        w.ProcessDestroys();
    }
    w.scenes.clear();
    w.persistent.reset();
    w.active = nullptr;
    w.loading = false;
    w.pendingDestroy.clear();
    w.hasPendingLoad = false;
    w.pendingLoadName.clear();
    w.pendingLoadBuilder = nullptr;
    w.loadCount = 0;
    w.afterFirstLoad.clear();
    w.focus = true;
    HostMessages::Clear();
    Time::Reset();
    Input::Reset();
    Screen::Reset();
    TestAccess::ClearReachabilityOverride();
}

}  // namespace Engine

#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Export.h"

namespace Engine {

// The points of a frame, in order. Each phase's engine work runs first, then the frame hooks
// registered for it (in registration order).
enum class FramePhase {
    HostMessages,  // host messages and focus changes queued from any thread
    Start,         // Start of new components
    Update,        // Update
    Routines,      // routines and tasks waiting for the next frame, delays, predicates, workers
    LateUpdate,    // LateUpdate
    Render,        // render hooks (pipeline, cameras)
    GUI,           // OnGUI
    EndOfFrame,    // end-of-frame routines and tasks
    Destroy,       // deferred destroys, then a pending scene load
};

// The frame loop. Main thread only, except SetFocus.
class VORN_ENGINE_API Runtime {
public:
    using Hook = std::function<void()>;

    // One frame: Time::BeginFrame, the phases above, then the frame counter + 1.
    static void Tick();
    static bool InFrame();

    // Hooks stay registered across Reset; remove them by id. A hook added with engineFirst runs
    // before the ordinary hooks of its phase (for an engine part's own phase work, such as the
    // task and routine queue).
    static std::uint64_t AddFrameHook(FramePhase phase, Hook fn, bool engineFirst = false);
    static void RemoveFrameHook(std::uint64_t id);
    // Runs once, after the first scene load completes (at once when that has already happened).
    static void AddAfterFirstSceneLoad(Hook fn);
    // Runs on every Reset, before objects are destroyed (engine parts clear their per-run state).
    static std::uint64_t AddResetHook(Hook fn);

    // Queued from any thread; delivered in the next frame as OnApplicationFocus to every enabled
    // behaviour on an active object.
    static void SetFocus(bool focus);
    static bool HasFocus();

    // Tests: destroys every scene and object (with their OnDisable/OnDestroy), clears the message,
    // destroy and load queues and pending first-load callbacks, resets time, input, screen and the
    // reachability override. Not allowed inside a frame (std::logic_error).
    static void Reset();
};

}  // namespace Engine

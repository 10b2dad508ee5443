#pragma once
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"

namespace VornSys::Download {

// Drives the download manager once per frame. Created once after the first scene load (unless a
// scene already carries one) and kept across scene loads; destroying it clears all downloads.
class VORN_SYS_API VornSysUpdater final : public Engine::Behaviour {
public:
    VornSysUpdater();
    ~VornSysUpdater() override;

    // Job updates stop for the frame once this much real time has passed since the tick began.
    float maxUpdateTimeSlice = 0.01f;
    // Real time at which the current frame's tick began.
    double time() const { return time_; }
    bool busy() const;

    // The updater created last (null once it is gone).
    static VornSysUpdater* Instance();
    // Invoked after each tick.
    static inline std::function<void()> updated;

    // Creates the updater object when no loaded scene carries one.
    static void InitializeOnLoad();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    double time_ = 0;
};

}  // namespace VornSys::Download

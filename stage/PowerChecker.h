#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"

// Battery overlay: refreshes the current from Power once a second of game time and draws two
// immediate-mode labels each GUI pass, capacity and voltage, then current, power and the play time
// a full charge would give. Infinite or undefined figures show as "Infinity", "-Infinity" or "NaN".
// Without a Java backend the overlay draws nothing and the failure is logged once.
class VORN_SYS_API PowerChecker : public Engine::Behaviour {
public:
    // The last current reading (mA) and the game time it was taken.
    float e = 0;
    float t = 0;

protected:
    void Update() override;
    void OnGUI() override;

private:
    void DrawLabels();
    template <typename F>
    void ReportingMissingBackendOnce(F&& read);

    bool missingBackendReported_ = false;
};

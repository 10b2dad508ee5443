#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"

// Test control for the host's custom-character button: shows it on start, and TestActive flips
// it, at most once per half second (calls during the debounce are ignored).
class VORN_SYS_API TestSetClientBtnActive : public Engine::Behaviour {
public:
    void TestActive();

    bool isBtnAcitve = false;  // the state last sent
    bool isClick = false;      // debounce running
    float timer = 0;

protected:
    void Start() override;
    void Update() override;
};

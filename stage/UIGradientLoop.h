#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/ui/UIGradient.h"

// Spins the UI gradient on its object by speed degrees per second of frame time while isPlay is
// set. Past 180 degrees the angle jumps to -180 (the excess is dropped); there is no wrap below.
class VORN_SYS_API UIGradientLoop : public Engine::Behaviour {
public:
    float speed = 0;
    bool isPlay = false;

    float Rotation() const { return rotation; }

    VORN_COPIED_FIELDS(UIGradientLoop, Engine::Behaviour, speed, isPlay)

protected:
    void Start() override;
    void Update() override;

private:
    // Found on start and advanced by updates; not copied.
    Engine::Handle<Engine::UI::UIGradient> uIGradient;
    float rotation = 0;
};

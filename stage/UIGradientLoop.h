#pragma once
#include "engine/core/Behaviour.h"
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

    void CopyFrom(const Engine::Component& other) override;

protected:
    void Start() override;
    void Update() override;

private:
    Engine::Handle<Engine::UI::UIGradient> uIGradient;
    float rotation = 0;
};

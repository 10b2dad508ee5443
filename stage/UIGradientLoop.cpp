/*
 * Looks the gradient up once in Start; Update then advances the angle and passes it to that
 * gradient.
 */
#include "stage/UIGradientLoop.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"

void UIGradientLoop::Start() { uIGradient = GetComponent<Engine::UI::UIGradient>(); }

void UIGradientLoop::Update() {
    if (!isPlay) return;
    Engine::UI::UIGradient* gradient = uIGradient.get();
    // Without a gradient the angle stands still too.
    if (!gradient) return;
    rotation += static_cast<float>(Engine::Time::DeltaTime()) * speed;
    if (rotation > 180.0f) rotation = -180.0f;
    gradient->SetRotation(rotation);
}

VORN_REGISTER_COMPONENT(UIGradientLoop, "UIGradientLoop")

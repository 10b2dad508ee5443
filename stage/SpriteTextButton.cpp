/*
 * Two flags, pointer over and press held, pick the look, and each pointer handler updates them
 * before Restyle applies it. Leaving keeps the press, so dragging out and back in shows the
 * pressed look again and a release there still clicks.
 */
#include "stage/SpriteTextButton.h"

#include "engine/core/ComponentRegistry.h"

using Engine::UI::PointerEventData;

void SpriteTextButton::Start() {
    normalSprite = targetImage->sprite();
    normalTextColor = targetText->color();
}

void SpriteTextButton::OnPointerEnter(PointerEventData&) {
    inBounds = true;
    Restyle();
}

void SpriteTextButton::OnPointerExit(PointerEventData&) {
    inBounds = false;
    Restyle();
}

void SpriteTextButton::OnPointerDown(PointerEventData&) {
    tracking = true;
    inBounds = true;
    Restyle();
}

void SpriteTextButton::OnPointerUp(PointerEventData&) {
    // Raised before the flags are cleared, so listeners run while the button still looks pressed.
    if (tracking && inBounds) OnClick.Invoke();
    tracking = false;
    inBounds = false;
    Restyle();
}

void SpriteTextButton::Restyle() {
    if (inBounds && tracking) {
        targetImage->SetSprite(pressedSprite);
        targetText->SetColor(pressedTextColor);
    } else if (inBounds) {
        targetImage->SetSprite(hoverSprite);
        targetText->SetColor(hoverTextColor);
    } else {
        targetImage->SetSprite(normalSprite);
        targetText->SetColor(normalTextColor);
    }
}

VORN_REGISTER_COMPONENT(SpriteTextButton, "SpriteTextButton")

/*
 * Sends a button's visibility to the native bridge; a flag set by TestActive blocks further flips
 * until Update has timed it out.
 */
#include "stage/TestSetClientBtnActive.h"

#include "bridge/NativeBridge.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "framework/LogManager.h"

void TestSetClientBtnActive::Start() {
    isBtnAcitve = true;
    isClick = false;
    Corvalo::NativeBridge::Instance()->UnitySetCustomCharacterBtnActive(true);
}

void TestSetClientBtnActive::TestActive() {
    if (isClick) return;
    isClick = true;
    isBtnAcitve = !isBtnAcitve;
    Corvalo::NativeBridge::Instance()->UnitySetCustomCharacterBtnActive(isBtnAcitve);
    VornSys::Base::LogManager::Log(isBtnAcitve ? "Activate Btn!" : "DeActive Btn!");
}

void TestSetClientBtnActive::Update() {
    if (!isClick) return;
    timer += static_cast<float>(Engine::Time::DeltaTime());
    // With frames of 0.2 seconds the sum passes 0.5 on the third, at 0.6. Resetting it gives the
    // next click a full wait.
    if (timer > 0.5f) {
        timer = 0;
        isClick = false;
    }
}

VORN_REGISTER_COMPONENT(TestSetClientBtnActive, "TestSetClientBtnActive")

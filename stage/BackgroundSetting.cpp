/*
 * Shows a picture on a raw image in two stages: the texture appears at once, while layout and tint
 * wait in a routine until the second end of frame. A newer request cancels the waiting routine.
 * isCurrentMaskColor records the tint last applied and currentIsAddMask the one last asked for;
 * the delayed step compares them and sets the colour when they differ.
 */
#include "stage/BackgroundSetting.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/tasks/Awaiters.h"
#include "engine/tasks/Routine.h"
#include "framework/LogManager.h"

namespace Corvalo {

using VornSys::Base::LogManager;

BackgroundSetting::BackgroundSetting() : whiteColor(1, 1, 1, 1) {}

void BackgroundSetting::Awake() {
    SimpleGameSingleton<BackgroundSetting>::Awake();
    isCurrentMaskColor = false;
    bgImg->SetColor(whiteColor);
}

void BackgroundSetting::SetBackground(Engine::Gfx::Texture2DPtr tex, bool isAddMask) {
    if (!tex) return;
    if (setBackground != 0) {
        // Left running, the older routine would lay out its own, replaced texture and reset the id
        // of the newer one.
        StopRoutine(setBackground);
        setBackground = 0;
    }
    currentIsAddMask = isAddMask;
    setBackground = StartRoutine(WaitToSetBackground(tex));
    currentBackground = tex;
    bgImg->SetTexture(std::move(tex));
}

void BackgroundSetting::SetTachieBackground(Engine::Gfx::Texture2DPtr tex) {
    LogManager::Log("SetTachieBackground: isAddMask: ", currentIsAddMask);
    SetBackground(std::move(tex), currentIsAddMask);
}

void BackgroundSetting::UpdateTachieBackground(bool isAddMask) {
    currentIsAddMask = isAddMask;
    LogManager::Log("UpdateTachieBackground: isAddMask: ", isAddMask);
    bgImg->SetColor(isAddMask ? maskColor : whiteColor);
    isCurrentMaskColor = isAddMask;
}

void BackgroundSetting::RefreshBackground() {
    if (!currentBackground) {
        LogManager::LogError("CurrentBackground is Null, RefreshBackground Failed ");
        return;
    }
    Layout(*currentBackground);
}

// tex is taken by value so that the routine's frame keeps the texture alive across both waits.
Engine::Routine BackgroundSetting::WaitToSetBackground(Engine::Gfx::Texture2DPtr tex) {
    if (!waitForEndOfFrame) waitForEndOfFrame.emplace(Engine::EndOfFrame());
    co_yield *waitForEndOfFrame;
    co_yield *waitForEndOfFrame;
    // The flag is read now and not at the call, so an UpdateTachieBackground made during the wait
    // counts.
    DoSetBackground(*tex, currentIsAddMask);
    setBackground = 0;
}

void BackgroundSetting::DoSetBackground(const Engine::Gfx::Texture2D& tex, bool isAddMask) {
    Layout(tex);
    if (isAddMask && !isCurrentMaskColor) {
        bgImg->SetColor(maskColor);
        isCurrentMaskColor = true;
    } else if (!isAddMask && isCurrentMaskColor) {
        bgImg->SetColor(whiteColor);
        isCurrentMaskColor = false;
    }
}

// Aspect fill: the picture takes the canvas's height (or width) and overflows the other way
// by the same amount on both sides.
void BackgroundSetting::Layout(const Engine::Gfx::Texture2D& tex) {
    Engine::UI::Rect canvas = canvasRect->rect();
    const float W = canvas.width;
    const float H = canvas.height;
    const float tw = static_cast<float>(tex.width());
    const float th = static_cast<float>(tex.height());
    Engine::UI::RectTransform* rt = bgImg->rectTransform();
    if (!rt) throw Engine::NullReference("BackgroundSetting: bgImg has no RectTransform");
    // For a 1000x1000 picture on a 1920x1080 canvas, 0.5625 > 1 is false: the width is filled, the
    // height becomes 1920, and 420 goes over at top and bottom.
    if (H / W > th / tw) {
        float e = std::fabs((W - (H / th) * tw) * 0.5f);
        rt->SetOffsetMin({-e, 0});
        rt->SetOffsetMax({e, 0});
    } else {
        float d = std::fabs((H - (W / tw) * th) * 0.5f);
        rt->SetOffsetMin({0, -d});
        rt->SetOffsetMax({0, d});
    }
}

VORN_REGISTER_COMPONENT(BackgroundSetting, "BackgroundSetting")

}  // namespace Corvalo

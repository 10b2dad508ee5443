#pragma once
#include <cstdint>
#include <optional>

#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/gfx/Texture2D.h"
#include "engine/tasks/Scheduler.h"
#include "engine/ui/Color.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "framework/SimpleGameSingleton.h"

namespace Engine {
class Routine;
}

namespace Corvalo {

// The full-screen background on a raw image: the picture covers canvasRect keeping its aspect
// ratio (bgImg's rectangle is anchored to stretch over its parent; its offsets let it overflow
// two sides), tinted with maskColor while the mask is on and white otherwise. A scene-scoped
// singleton; main thread. It neither loads nor destroys the textures it shows.
//
// A missing bgImg or canvasRect where one is needed throws Engine::NullReference.
class VORN_SYS_API BackgroundSetting : public VornSys::Base::SimpleGameSingleton<BackgroundSetting> {
public:
    BackgroundSetting();

    Engine::Handle<Engine::UI::RawImage> bgImg;
    Engine::Handle<Engine::UI::RectTransform> canvasRect;
    Engine::UI::Color maskColor = Engine::UI::Color::white();
    // The mask flag last requested.
    bool currentIsAddMask = false;

    const Engine::Gfx::Texture2DPtr& CurrentBackground() const { return currentBackground; }
    // Stores the texture only; nothing on screen changes.
    void SetCurrentBackground(Engine::Gfx::Texture2DPtr tex) { currentBackground = std::move(tex); }

    // Shows tex at once (previous layout and tint) and lays it out, with the mask flag current
    // then, at the second end of frame from now. A null tex is ignored; a newer call replaces a
    // pending layout.
    void SetBackground(Engine::Gfx::Texture2DPtr tex, bool isAddMask);
    void SetTachieBackground(Engine::Gfx::Texture2DPtr tex);
    // Changes the tint at once; no new picture, no layout.
    void UpdateTachieBackground(bool isAddMask);
    // Lays out CurrentBackground again (after a canvas size change); the tint stays.
    void RefreshBackground();

    VORN_COPIED_FIELDS(BackgroundSetting, Engine::Behaviour, bgImg, canvasRect, maskColor, currentIsAddMask)

protected:
    void Awake() override;

private:
    Engine::Routine WaitToSetBackground(Engine::Gfx::Texture2DPtr tex);
    void DoSetBackground(const Engine::Gfx::Texture2D& tex, bool isAddMask);
    void Layout(const Engine::Gfx::Texture2D& tex);

    // What is on screen now and the pending layout, not settings: not copied.
    Engine::UI::Color whiteColor;
    bool isCurrentMaskColor = false;
    Engine::Gfx::Texture2DPtr currentBackground;
    std::uint64_t setBackground = 0;  // routine id; 0: none pending
    std::optional<Engine::detail::ScheduledAwaiter> waitForEndOfFrame;
};

}  // namespace Corvalo

#pragma once
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineTest.h"

namespace VornTest {

// A clean engine per test on a 1000 x 1000 screen, with a manual clock. One empty frame has run,
// so the next frame's delta is the time the test advances.
class StageTest : public EngineTest {
protected:
    void SetUp() override { Restart(); }
    // A fresh engine again (for tables of cases).
    void Restart() {
        ResetEngine();
        Engine::Screen::SetResolution(1000, 1000);
        Engine::Runtime::Tick();
    }
    // A frame `dt` seconds after the last.
    void Frame(double dt = kFrameTime) { FrameAfter(dt); }
    void Frames(int n, double dt = kFrameTime) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    Engine::UI::Canvas* MakeCanvas() { return Engine::GameObject::Create("canvas")->AddComponent<Engine::UI::Canvas>(); }
    // A raycast-target image whose pivot sits at (x, y) in screen pixels.
    static Engine::UI::Image* Box(const char* name, Engine::Transform* parent, float x, float y, float w, float h,
                                  Engine::Vector2 pivot = {0, 0}) {
        auto* rt = Engine::UI::RectTransform::CreateObject(name, parent);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot(pivot);
        rt->SetAnchoredPosition({x, y});
        rt->SetSizeDelta({w, h});
        return rt->gameObject()->AddComponent<Engine::UI::Image>();
    }
};

}  // namespace VornTest

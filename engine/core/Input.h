#pragma once
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/Math.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// A touch as the source (host, tests) reports it for this frame. deltaPosition is the movement since
// the previous frame in pixels and deltaTime the seconds since the touch last changed; both are the
// source's to fill and stay 0 when it does not.
struct Touch {
    Touch() = default;
    Touch(int fingerId_, Vector2 position_, TouchPhase phase_, Vector2 deltaPosition_ = {}, float deltaTime_ = 0)
        : fingerId(fingerId_), position(position_), phase(phase_), deltaPosition(deltaPosition_), deltaTime(deltaTime_) {}

    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
    Vector2 deltaPosition;
    float deltaTime = 0;
};

enum class KeyCode {
    None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow, Menu = 319,
};

// Input for the current frame. Touches and key presses are set from outside (host, tests) before a
// frame and hold for that one frame: the frame loop clears them at its end. Main thread.
class VORN_ENGINE_API Input {
public:
    static const std::vector<Touch>& touches();
    static int touchCount();
    // Throws std::out_of_range.
    static const Touch& GetTouch(int index);
    static bool GetKeyDown(KeyCode key);

    static void SetTouches(std::vector<Touch> touches);
    static void PressKey(KeyCode key);

    static void EndFrame();
    static void Reset();
};

}  // namespace Engine

#pragma once
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/Math.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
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

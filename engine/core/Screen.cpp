/*
 * Keeps the screen's size and density in separate atomics, so each can be read from any thread
 * without a lock. The setters turn negative input into 0.
 */
#include "engine/core/Screen.h"

#include <atomic>

namespace Engine {
namespace {
std::atomic<int> g_width{1080}, g_height{1920};
std::atomic<float> g_dpi{440.0f};
}  // namespace

int Screen::width() { return g_width.load(std::memory_order_relaxed); }
int Screen::height() { return g_height.load(std::memory_order_relaxed); }
float Screen::dpi() { return g_dpi.load(std::memory_order_relaxed); }
void Screen::SetResolution(int width, int height) {
    g_width = width < 0 ? 0 : width;
    g_height = height < 0 ? 0 : height;
}
// NaN fails the comparison as well and is stored as 0.
void Screen::SetDpi(float dpi) { g_dpi = dpi > 0 ? dpi : 0.0f; }
void Screen::Reset() {
    SetResolution(1080, 1920);
    SetDpi(440.0f);
}

}  // namespace Engine

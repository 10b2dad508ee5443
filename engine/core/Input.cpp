#include "engine/core/Input.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Engine {
namespace {
struct State {
    std::vector<Touch> touches;
    std::vector<KeyCode> keys;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

const std::vector<Touch>& Input::touches() { return S().touches; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }

const Touch& Input::GetTouch(int index) {
    auto& t = S().touches;
    if (index < 0 || static_cast<std::size_t>(index) >= t.size())
        throw std::out_of_range("Input::GetTouch: index " + std::to_string(index));
    return t[static_cast<std::size_t>(index)];
}

bool Input::GetKeyDown(KeyCode key) {
    auto& k = S().keys;
    return std::find(k.begin(), k.end(), key) != k.end();
}

void Input::SetTouches(std::vector<Touch> touches) { S().touches = std::move(touches); }
void Input::PressKey(KeyCode key) { S().keys.push_back(key); }

void Input::EndFrame() {
    S().touches.clear();
    S().keys.clear();
}
void Input::Reset() { EndFrame(); }

}  // namespace Engine

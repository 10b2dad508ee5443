#include "engine/ui/GUI.h"

#include <cstddef>

#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"

namespace Engine::UI {

namespace {

struct State {
    std::vector<GUILabel> labels;
    float layoutY = 0;
};

State& S() {
    static State state;
    static const bool hooked = [] {
        Runtime::AddResetHook([] { state = State{}; });
        Runtime::AddFrameHook(FramePhase::HostMessages, [] { state = State{}; }, true);
        return true;
    }();
    (void)hooked;
    return state;
}

bool StartsWith(std::string_view s, std::size_t at, std::string_view prefix) { return s.substr(at, prefix.size()) == prefix; }

// Parses a markup tag at text[at] ('<'); returns its length, or 0 when it is not markup. Sets size
// for a <size=N> tag with 1 to 6 digits.
std::size_t Tag(std::string_view text, std::size_t at, int& size) {
    std::size_t close = text.find('>', at);
    if (close == std::string_view::npos) return 0;
    std::string_view tag = text.substr(at + 1, close - at - 1);
    std::size_t len = close - at + 1;
    if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size" || tag == "/color") return len;
    if (StartsWith(tag, 0, "color=") && tag.size() > 6) return len;
    if (StartsWith(tag, 0, "size=")) {
        std::string_view digits = tag.substr(5);
        if (digits.empty() || digits.size() > 6) return 0;
        int v = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            v = v * 10 + (c - '0');
        }
        size = v;
        return len;
    }
    return 0;
}

}  // namespace

void GUI::Label(const Rect& rect, std::string_view text, const GUIStyle& style) {
    GUILabel label{rect, std::string(text), style, {}, style.fontSize > 0 ? style.fontSize : kDefaultFontSize};
    if (!style.richText) {
        label.plainText = label.text;
    } else {
        bool sized = false;
        for (std::size_t i = 0; i < text.size();) {
            int size = -1;
            std::size_t n = text[i] == '<' ? Tag(text, i, size) : 0;
            if (n == 0) {
                label.plainText.push_back(text[i++]);
                continue;
            }
            if (size > 0 && !sized) {
                label.fontSize = size;
                sized = true;
            }
            i += n;
        }
    }
    S().labels.push_back(std::move(label));
}

const std::vector<GUILabel>& GUI::Labels() { return S().labels; }

void GUILayout::Label(std::string_view text, const GUIStyle& style) {
    State& s = S();
    float y = s.layoutY;
    GUI::Label(Rect{0, y, static_cast<float>(Screen::width()), 0}, text, style);
    GUILabel& added = s.labels.back();
    added.rect.height = static_cast<float>(added.fontSize) * 1.25f;
    s.layoutY = y + added.rect.height;
}

}  // namespace Engine::UI

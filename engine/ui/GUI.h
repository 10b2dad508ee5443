#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/ui/Color.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextAnchor.h"

namespace Engine::UI {

// Style of an immediate-mode label. fontSize 0 means the default size (14).
struct GUIStyle {
    int fontSize = 0;
    Color textColor = Color::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
};

// One label drawn this frame. With rich text, <size=N>, <color=...>, <b> and <i> tags (and their
// closing tags) are markup: plainText is the text without them, and fontSize is the first size tag's
// size (else the style's, else the default).
struct GUILabel {
    Rect rect;  // GUI space: pixels, origin top-left, y down
    std::string text;
    GUIStyle style;
    std::string plainText;
    int fontSize = 0;
};

// Immediate-mode drawing from OnGUI: each call records a label in this frame's list, which tests
// and the renderer read. The list is cleared when the next frame begins. Main thread.
class VORN_ENGINE_API GUI {
public:
    static constexpr int kDefaultFontSize = 14;

    static void Label(const Rect& rect, std::string_view text, const GUIStyle& style = GUIStyle{});
    static const std::vector<GUILabel>& Labels();
};

// Labels placed one below the other from the top-left of the screen, full screen width, each
// fontSize * 1.25 pixels high. The place goes back to the top each frame.
class VORN_ENGINE_API GUILayout {
public:
    static void Label(std::string_view text, const GUIStyle& style = GUIStyle{});
};

}  // namespace Engine::UI

/*
 * Checks immediate-mode labels: what a component draws in OnGUI is recorded in a list that the
 * tests read back, with its text, rectangle and font size. One test follows the list over several
 * frames, the other feeds markup straight to the label call.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/GUI.h"

using namespace Engine;
using namespace Engine::UI;

namespace {
class UiGui : public VornTest::EngineTest {};

class Overlay : public Behaviour {
public:
    int frame = 0;

protected:
    void OnGUI() override {
        // Putting the counter in the text shows that OnGUI ran once per frame.
        ++frame;
        GUIStyle big;
        big.fontSize = 30;
        big.textColor = {1, 0, 0, 1};
        GUI::Label({10, 20, 300, 40}, "frame " + std::to_string(frame), big);
        GUILayout::Label("<size=80>line one</size>");
        GUILayout::Label("line two");
    }
};
}  // namespace

TEST_F(UiGui, LabelsAreRecordedPerFrameAndCleared) {
    Screen::SetResolution(1080, 1920);
    auto* overlay = GameObject::Create("overlay")->AddComponent<Overlay>();
    Frame();
    ASSERT_EQ(GUI::Labels().size(), 3u);
    // The references into the label list are used before the next Frame call, which rebuilds the
    // list.
    const GUILabel& first = GUI::Labels()[0];
    EXPECT_EQ(first.text, "frame 1");
    EXPECT_EQ(first.rect, (Rect{10, 20, 300, 40}));
    EXPECT_EQ(first.fontSize, 30);
    EXPECT_EQ(first.style.textColor, (Color{1, 0, 0, 1}));

    // Layout labels stack from the top, sized by their rich-text size.
    const GUILabel& one = GUI::Labels()[1];
    EXPECT_EQ(one.plainText, "line one");
    EXPECT_EQ(one.fontSize, 80);
    // Text of size 80 gets a full-width box 100 high, so the next layout label starts at y = 100.
    // The label with its own rectangle takes no layout space.
    EXPECT_EQ(one.rect, (Rect{0, 0, 1080, 100}));
    const GUILabel& two = GUI::Labels()[2];
    EXPECT_EQ(two.fontSize, GUI::kDefaultFontSize);
    EXPECT_EQ(two.rect.y, 100);

    Frame();  // a new frame starts a new list
    ASSERT_EQ(GUI::Labels().size(), 3u);
    EXPECT_EQ(GUI::Labels()[0].text, "frame 2");
    EXPECT_EQ(GUI::Labels()[1].rect.y, 0);

    overlay->SetEnabled(false);
    Frame();
    EXPECT_TRUE(GUI::Labels().empty());
}

TEST_F(UiGui, RichTextMarkupTable) {
    // The first size tag decides, so 12 wins over 40. A size that is not a number or is too large
    // leaves the tag in the text, at the default size.
    struct {
        const char* text;
        bool rich;
        const char* plain;
        int size;
    } cases[] = {
        {"<size=80>电池 {0}</size>", true, "电池 {0}", 80},
        {"<b>bold</b> <i>it</i> <color=#ff0000>red</color>", true, "bold it red", GUI::kDefaultFontSize},
        {"<size=12>a</size><size=40>b</size>", true, "ab", 12},
        {"a < b > c", true, "a < b > c", GUI::kDefaultFontSize},
        {"<size=x>y", true, "<size=x>y", GUI::kDefaultFontSize},
        {"<size=99999999999>y", true, "<size=99999999999>y", GUI::kDefaultFontSize},
        {"<size=80>raw</size>", false, "<size=80>raw</size>", GUI::kDefaultFontSize},
    };
    for (auto& c : cases) {
        GUIStyle style;
        style.richText = c.rich;
        GUI::Label({}, c.text, style);
        // Nothing clears the list between cases, so back() picks the label just added.
        EXPECT_EQ(GUI::Labels().back().plainText, c.plain) << c.text;
        EXPECT_EQ(GUI::Labels().back().fontSize, c.size) << c.text;
    }
}

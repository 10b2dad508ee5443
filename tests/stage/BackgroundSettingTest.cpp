/*
 * Drives BackgroundSetting through simulated frames and checks when a background texture, its
 * aspect-fill offsets and its tint reach the image. The fixture builds a canvas with a stretched
 * RawImage, wakes the component that controls it, and uses a helper behaviour to make calls from
 * inside Update. SetBackground shows the texture at once, while offsets and its mask tint follow
 * at the second end of frame, so tests call InFrame and then Frame. Offsets are preset to a
 * sentinel value, which shows whether a layout has run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Texture2D.h"
#include "engine/tasks/Routine.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "stage/BackgroundSetting.h"
#include "support/LogCapture.h"

using namespace Engine;
using Corvalo::BackgroundSetting;
using Engine::Gfx::Texture2D;
using Engine::Gfx::Texture2DPtr;
using Engine::UI::RawImage;
using Engine::UI::RectTransform;

namespace {

// Runs one action during the next frame's Update, as stage logic would.
class DuringUpdate : public Behaviour {
public:
    std::function<void()> action;

protected:
    void Update() override {
        // The action is taken out before it runs, so it fires once, and one that sets a new action
        // leaves it for a later Update.
        if (auto a = std::exchange(action, nullptr)) a();
    }
};

const UI::Color kMask{0.2f, 0.3f, 0.4f, 0.5f};
const UI::Color kWhite{1, 1, 1, 1};
// No layout expected here gives a lower offset of 7, since overflow makes it zero or negative.
const Vector2 kSentinel{7, 7};

class BackgroundSettingTest : public VornTest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        canvas = RectTransform::CreateObject("canvas");
        canvas->SetSizeDelta({1080, 1920});
        RectTransform* bgRect = RectTransform::CreateObject("bg", canvas->gameObject()->transform());
        // Anchors stretched to the corners with zero size delta make the offsets measure overflow
        // past the canvas: offsets of -420 and 420 on a 1080 wide canvas give a width of 1920.
        bgRect->SetAnchorMin({0, 0});
        bgRect->SetAnchorMax({1, 1});
        bgRect->SetSizeDelta({0, 0});
        image = bgRect->gameObject()->AddComponent<RawImage>();
        image->SetColor(UI::Color(1, 0, 0, 1));

        GameObject* go = GameObject::Create("background");
        go->SetActive(false);  // fields are in place before the component wakes, as in a scene
        setting = go->AddComponent<BackgroundSetting>();
        setting->bgImg = image;
        setting->canvasRect = canvas;
        setting->maskColor = kMask;
        go->SetActive(true);
        driver = GameObject::Create("driver")->AddComponent<DuringUpdate>();
        Sentinel();
    }
    void Sentinel() {
        image->rectTransform()->SetOffsetMin(kSentinel);
        image->rectTransform()->SetOffsetMax(kSentinel);
    }
    // Runs action inside a frame's Update (that frame runs now).
    void InFrame(std::function<void()> action) {
        driver->action = std::move(action);
        Frame();
    }
    Vector2 OffMin() const { return image->rectTransform()->offsetMin(); }
    Vector2 OffMax() const { return image->rectTransform()->offsetMax(); }
    // Looks at the lower offset alone; a change in either axis counts, and Sentinel() arms the
    // check again.
    bool LaidOut() const { return !(OffMin().x == kSentinel.x && OffMin().y == kSentinel.y); }
    static Texture2DPtr Tex(int w, int h) { return std::make_shared<Texture2D>(w, h); }

    RectTransform* canvas = nullptr;
    RawImage* image = nullptr;
    BackgroundSetting* setting = nullptr;
    DuringUpdate* driver = nullptr;
};

TEST_F(BackgroundSettingTest, WakesAsTheSceneSingletonWithWhiteTint) {
    EXPECT_EQ(BackgroundSetting::Instance(), setting);
    EXPECT_EQ(image->color(), kWhite);
    EXPECT_EQ(setting->CurrentBackground(), nullptr);
}

// The scale is the larger of the two side ratios, and the excess is split evenly. For a 1920x1080
// texture on a 1080x1920 canvas it is 1920/1080, which gives a width of 3413.33, an excess of
// 2333.33 and offsets of -1166.67 and 1166.67.
TEST_F(BackgroundSettingTest, AspectFillCoversTheCanvas) {
    struct Case {
        float W, H;
        int tw, th;
        Vector2 min, max;
    };
    const Case cases[] = {
        {1080, 1920, 1920, 1080, {-1166.6666f, 0}, {1166.6666f, 0}},
        {1920, 1080, 1080, 1920, {0, -1166.6666f}, {0, 1166.6666f}},
        {1080, 1920, 1000, 1000, {-420, 0}, {420, 0}},
        {1000, 2000, 500, 1000, {0, 0}, {0, 0}},
        {1000, 1000, 1, 1, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " " << c.tw << "x" << c.th);
        canvas->SetSizeDelta({c.W, c.H});
        // Reset per row, because the last two rows both expect zero offsets and a leftover would
        // pass.
        Sentinel();
        setting->SetCurrentBackground(Tex(c.tw, c.th));
        EXPECT_EQ(image->texture(), nullptr);  // storing shows nothing
        setting->RefreshBackground();
        EXPECT_NEAR(OffMin().x, c.min.x, 1e-3);
        EXPECT_NEAR(OffMin().y, c.min.y, 1e-3);
        EXPECT_NEAR(OffMax().x, c.max.x, 1e-3);
        EXPECT_NEAR(OffMax().y, c.max.y, 1e-3);
        // The image overflows the canvas on two sides and covers it.
        UI::Rect r = image->rectTransform()->rect();
        EXPECT_GE(r.width + 1e-3f, c.W);
        EXPECT_GE(r.height + 1e-3f, c.H);
        EXPECT_EQ(image->color(), kWhite);
    }
}

TEST_F(BackgroundSettingTest, ShowsAtOnceAndLaysOutAtTheSecondEndOfFrame) {
    Texture2DPtr tex = Tex(1920, 1080);
    InFrame([&] {
        setting->SetBackground(tex, true);
        EXPECT_EQ(image->texture(), tex);
    });
    EXPECT_EQ(setting->CurrentBackground(), tex);
    EXPECT_FALSE(LaidOut());  // one end of frame has passed
    EXPECT_EQ(image->color(), kWhite);
    Frame();
    EXPECT_NEAR(OffMax().x, 1166.6666f, 1e-3);
    EXPECT_EQ(image->color(), kMask);
    EXPECT_EQ(Routine::RunningCount(), 0u);
}

TEST_F(BackgroundSettingTest, ASecondCallReplacesThePendingLayout) {
    Texture2DPtr first = Tex(1920, 1080);
    // Same 9:16 shape as the canvas, so its layout has zero offsets, whereas the first texture
    // would give 1166.67 on each side.
    Texture2DPtr second = Tex(540, 960);
    InFrame([&] {
        setting->SetBackground(first, false);
        EXPECT_EQ(image->texture(), first);
        setting->SetBackground(second, false);
    });
    EXPECT_EQ(image->texture(), second);
    EXPECT_EQ(Routine::RunningCount(), 1u);
    Frame();
    EXPECT_TRUE(LaidOut());
    EXPECT_NEAR(OffMin().x, 0, 1e-4);
    EXPECT_NEAR(OffMax().y, 0, 1e-4);
    Sentinel();
    Frames(3);
    EXPECT_FALSE(LaidOut());  // laid out once only
}

// UpdateTachieBackground changes the flag and the tint at once, whereas SetBackground stores the
// flag and leaves the tint to the layout. The last call before the layout therefore decides, as in
// the third row: mask colour first, white a frame later.
TEST_F(BackgroundSettingTest, TheLayoutUsesTheMaskFlagCurrentWhenItRuns) {
    struct Case {
        const char* name;
        std::function<void(BackgroundSetting&, Texture2DPtr)> act;
        UI::Color atOnce, afterLayout;
        bool maskedBefore = false;  // a masked background is laid out before the act
    };
    const Case cases[] = {
        {"masked background, then an unmasked one",
         [](BackgroundSetting& s, Texture2DPtr t) { s.SetBackground(t, false); },
         kMask, kWhite, true},
        {"mask then update off",
         [](BackgroundSetting& s, Texture2DPtr t) {
             s.SetBackground(t, true);
             s.UpdateTachieBackground(false);
         },
         kWhite, kWhite},
        {"update on then no mask",
         [](BackgroundSetting& s, Texture2DPtr t) {
             s.UpdateTachieBackground(true);
             s.SetBackground(t, false);
         },
         kMask, kWhite},
        {"no mask then update on",
         [](BackgroundSetting& s, Texture2DPtr t) {
             s.SetBackground(t, false);
             s.UpdateTachieBackground(true);
         },
         kMask, kMask},
        {"tachie keeps the flag",
         [](BackgroundSetting& s, Texture2DPtr t) {
             // Writing the field directly leaves the tint alone, so the image stays white until
             // the layout reads the flag.
             s.currentIsAddMask = true;
             s.SetTachieBackground(t);
         },
         kWhite, kMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row the same start, an unmasked flag and white tint; without it the mask left
        // by the fourth row would leak into the fifth.
        setting->UpdateTachieBackground(false);
        if (c.maskedBefore) {
            InFrame([&] { setting->SetBackground(Tex(100, 100), true); });
            Frame();
            ASSERT_EQ(image->color(), kMask);
        }
        Texture2DPtr tex = Tex(100, 100);
        InFrame([&] { c.act(*setting, tex); });
        EXPECT_EQ(image->color(), c.atOnce);
        Frame();
        EXPECT_EQ(image->color(), c.afterLayout);
        EXPECT_EQ(image->texture(), tex);
    }
}

TEST_F(BackgroundSettingTest, NullTexturesAreIgnored) {
    Texture2DPtr tex = Tex(1920, 1080);
    InFrame([&] { setting->SetBackground(tex, false); });
    VornTest::LogCapture log;
    // Runs in the second frame, while the first call's layout is still waiting; the null calls
    // must neither cancel it nor turn the mask flag on.
    InFrame([&] {
        setting->SetBackground(nullptr, true);
        setting->SetTachieBackground(nullptr);
    });
    EXPECT_EQ(image->texture(), tex);
    EXPECT_FALSE(setting->currentIsAddMask);
    EXPECT_NEAR(OffMax().x, 1166.6666f, 1e-3);  // the pending layout went on
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(BackgroundSettingTest, RefreshWithoutBackgroundLogsAndChangesNothing) {
    VornTest::LogCapture log;
    setting->RefreshBackground();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"CurrentBackground is Null, RefreshBackground Failed "});
    EXPECT_FALSE(LaidOut());
    EXPECT_EQ(image->color(), kWhite);
}

TEST_F(BackgroundSettingTest, RefreshFollowsACanvasSizeChangeAndKeepsTheTint) {
    InFrame([&] { setting->SetBackground(Tex(1000, 1000), true); });
    Frame();
    EXPECT_NEAR(OffMax().x, 420, 1e-3);
    // Turning the canvas moves the overflow from the sides to top and bottom: 1000x1000 scales by
    // 1.92 to 1920x1920, which is 840 more than the 1080 height, or 420 at each edge.
    canvas->SetSizeDelta({1920, 1080});
    setting->UpdateTachieBackground(false);
    // Lays out directly, with no frame in between.
    setting->RefreshBackground();
    EXPECT_NEAR(OffMin().y, -420, 1e-3);
    EXPECT_NEAR(OffMax().x, 0, 1e-4);
    EXPECT_EQ(image->color(), kWhite);
}

TEST_F(BackgroundSettingTest, DestroyingTheComponentDropsThePendingLayout) {
    InFrame([&] {
        setting->SetBackground(Tex(1920, 1080), true);
        Destroy(setting);  // removed at the end of this frame, before the second end of frame
    });
    // Runs well past the second end of frame, so a routine that outlived its component would have
    // replaced the sentinel.
    Frames(3);
    EXPECT_FALSE(LaidOut());
    EXPECT_EQ(Routine::RunningCount(), 0u);
    EXPECT_EQ(BackgroundSetting::Instance(), nullptr);
}

TEST_F(BackgroundSettingTest, AMissingImageIsANullReference) {
    setting->bgImg = nullptr;
    EXPECT_THROW(setting->UpdateTachieBackground(true), NullReference);
    EXPECT_THROW(setting->SetBackground(Tex(4, 4), false), NullReference);
    // bgImg is still null here, so the next call has both references missing.
    setting->canvasRect = nullptr;
    EXPECT_THROW(setting->RefreshBackground(), NullReference);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIGradient.h"
#include "stage/JuvoIndicatorController.h"
#include "stage/ProgressToText.h"
#include "stage/ProgressToTextPercentage.h"
#include "stage/SpriteTextButton.h"
#include "stage/UIGradientLoop.h"
#include "support/LogCapture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

SpritePtr MakeSprite(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
}

class Widgets : public VornTest::StageTest {};

TEST_F(Widgets, GradientLoopJumpsPast180Only) {
    auto* go = GameObject::Create("g");
    auto* gradient = go->AddComponent<UIGradient>();
    auto* loop = go->AddComponent<UIGradientLoop>();
    loop->isPlay = true;
    loop->speed = 850;
    Frame(0.2);
    EXPECT_FLOAT_EQ(gradient->rotation(), 170.0f);
    loop->speed = 90;
    Frame(0.2);  // 188 is past 180
    EXPECT_EQ(gradient->rotation(), -180.0f);
    Frame(0.2);
    EXPECT_FLOAT_EQ(gradient->rotation(), -162.0f);

    loop->speed = -1000;
    Frames(2, 0.2);  // no wrap at the lower end
    EXPECT_FLOAT_EQ(gradient->rotation(), -562.0f);

    loop->isPlay = false;
    Frame(0.2);
    EXPECT_FLOAT_EQ(gradient->rotation(), -562.0f);
}

TEST_F(Widgets, GradientLoopWithoutGradientDoesNothing) {
    auto* loop = GameObject::Create("g")->AddComponent<UIGradientLoop>();
    loop->isPlay = true;
    loop->speed = 90;
    Frame(0.5);
    EXPECT_EQ(loop->Rotation(), 0.0f);
}

TEST_F(Widgets, ProgressTextsRoundHalvesToEven) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {99.5f, "100"}, {98.5f, "98"}, {0.5f, "0"}, {1.5f, "2"}, {2.5f, "2"}, {-0.5f, "0"}, {-1.5f, "-2"},
        {-2.6f, "-3"},  {42.4f, "42"}, {0.0f, "0"}, {1e10f, "10000000000"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"}, {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    auto* go = GameObject::Create("t");
    auto* text = go->AddComponent<Text>();
    auto* plain = go->AddComponent<ProgressToText>();
    auto* percent = go->AddComponent<ProgressToTextPercentage>();
    Frame();  // the components find their text when they start
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        plain->textUpdate(c.value);
        EXPECT_EQ(text->text(), c.text);
        percent->textUpdate(c.value);
        EXPECT_EQ(text->text(), std::string(c.text) + "%");
    }
}

class SpriteButtons : public VornTest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        auto* canvas = MakeCanvas();
        Box("background", canvas->transform(), 0, 0, 1000, 1000);
        image = Box("button", canvas->transform(), 100, 100, 200, 100);
        image->SetSprite(normal);
        text = image->gameObject()->AddComponent<Text>();
        text->SetRaycastTarget(false);
        text->SetColor(Color::black());
        button = image->gameObject()->AddComponent<SpriteTextButton>();
        button->targetImage = image;
        button->targetText = text;
        button->hoverSprite = hover;
        button->hoverTextColor = Color{0, 0, 1, 1};
        button->pressedSprite = pressed;
        button->pressedTextColor = Color{1, 0, 0, 1};
        button->OnClick.AddListener([this] { ++clicks; });
        Frame();  // captures the normal state
    }
    const char* State() const {
        if (image->sprite() == normal && text->color() == Color::black()) return "normal";
        if (image->sprite() == hover && text->color() == Color{0, 0, 1, 1}) return "hover";
        if (image->sprite() == pressed && text->color() == Color{1, 0, 0, 1}) return "pressed";
        return "mixed";
    }
    SpritePtr normal = MakeSprite("normal"), hover = MakeSprite("hover"), pressed = MakeSprite("pressed");
    Image* image = nullptr;
    Text* text = nullptr;
    SpriteTextButton* button = nullptr;
    int clicks = 0;
    static constexpr Vector2 kIn{150, 150}, kOut{600, 600};
};

TEST_F(SpriteButtons, ClickShowsNormalUntilTheNextEnter) {
    EventSystem::PointerMove(0, kIn);
    EXPECT_STREQ(State(), "hover");
    EventSystem::PointerDown(0, kIn);
    EXPECT_STREQ(State(), "pressed");
    EventSystem::PointerUp(0, kIn);
    EXPECT_EQ(clicks, 1);
    EXPECT_STREQ(State(), "normal");
    EventSystem::PointerMove(0, kOut);
    EventSystem::PointerMove(0, kIn);
    EXPECT_STREQ(State(), "hover");
}

TEST_F(SpriteButtons, PressThenLeaveIsNoClick) {
    EventSystem::PointerDown(0, kIn);
    EventSystem::PointerMove(0, kOut);
    EXPECT_STREQ(State(), "normal");
    EventSystem::PointerMove(0, kIn);
    EXPECT_STREQ(State(), "pressed");
    EventSystem::PointerMove(0, kOut);
    EventSystem::PointerUp(0, kOut);
    EXPECT_EQ(clicks, 0);
    EXPECT_STREQ(State(), "normal");
}

TEST_F(SpriteButtons, PressOutsideThenEnterIsNoClick) {
    EventSystem::PointerDown(0, kOut);
    EventSystem::PointerMove(0, kIn);
    EXPECT_STREQ(State(), "hover");
    EventSystem::PointerUp(0, kIn);
    EXPECT_EQ(clicks, 0);
}

class Tabs : public VornTest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        auto* canvas = MakeCanvas();
        bodyIndicator = Box("bodyIndicator", canvas->transform(), 0, 900, 100, 100);
        clothIndicator = Box("clothIndicator", canvas->transform(), 100, 900, 100, 100);
        bodyButton = Box("bodyTab", canvas->transform(), 0, 0, 100, 100)->gameObject()->AddComponent<Button>();
        clothButton = Box("clothTab", canvas->transform(), 200, 0, 100, 100)->gameObject()->AddComponent<Button>();
        auto* go = GameObject::Create("tabs");
        go->SetActive(false);
        tabs = go->AddComponent<JuvoIndicatorController>();
        tabs->SetSceneFields({bodyIndicator, clothIndicator, bodyOn, bodyOff, clothOn, clothOff, bodyButton, clothButton});
        go->SetActive(true);
        subscription = tabs->CategoryFilter().Subscribe([this](const Category& c) { seen.push_back(c); });
    }
    void TearDown() override {
        subscription.Dispose();
        StageTest::TearDown();
    }
    static void Click(Vector2 p) {
        EventSystem::PointerDown(0, p);
        EventSystem::PointerUp(0, p);
    }
    using Category = JuvoIndicatorController::CategoryFilterType;
    SpritePtr bodyOn = MakeSprite("body_on"), bodyOff = MakeSprite("body_off");
    SpritePtr clothOn = MakeSprite("cloth_on"), clothOff = MakeSprite("cloth_off");
    Image* bodyIndicator = nullptr;
    Image* clothIndicator = nullptr;
    Button* bodyButton = nullptr;
    Button* clothButton = nullptr;
    JuvoIndicatorController* tabs = nullptr;
    Disposable subscription;
    std::vector<Category> seen;
};

TEST_F(Tabs, ClicksSwitchTheCategoryAndPictures) {
    EXPECT_EQ(seen, (std::vector<Category>{Category::Body}));
    EXPECT_EQ(bodyIndicator->sprite(), bodyOn);
    EXPECT_EQ(clothIndicator->sprite(), clothOff);

    Click({250, 50});
    EXPECT_EQ(seen, (std::vector<Category>{Category::Body, Category::Cloth}));
    EXPECT_EQ(bodyIndicator->sprite(), bodyOff);
    EXPECT_EQ(clothIndicator->sprite(), clothOn);

    Click({50, 50});
    EXPECT_EQ(bodyIndicator->sprite(), bodyOn);
    EXPECT_EQ(clothIndicator->sprite(), clothOff);

    // Body again: nobody is told and no picture is set.
    bodyIndicator->SetSprite(nullptr);
    Click({50, 50});
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(bodyIndicator->sprite(), nullptr);
}

TEST_F(Tabs, UnexpectedCategoryIsLoggedAndIgnored) {
    VornTest::LogCapture logs;
    tabs->SwitchCategoryFilterTo(static_cast<Category>(5));
    tabs->SwitchCategoryFilterUI(static_cast<Category>(-1));
    EXPECT_EQ(logs.Errors(),
              (std::vector<std::string>{"unexpected category filter! 5", "unexpected category filter! -1"}));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(bodyIndicator->sprite(), bodyOn);
}

TEST_F(Tabs, SubscriptionsEndWithTheObjectOrComponent) {
    EXPECT_EQ(bodyButton->onClick().listenerCount(), 1u);
    Destroy(tabs);
    Frame();
    EXPECT_EQ(bodyButton->onClick().listenerCount(), 0u);
    EXPECT_EQ(clothButton->onClick().listenerCount(), 0u);
    Click({250, 50});
    EXPECT_EQ(clothIndicator->sprite(), clothOff);
}

}  // namespace

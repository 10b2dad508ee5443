/*
 * Checks colour conversion, the colour picker's state and events, and the vertices an Image
 * generates under a gradient or a partial fill. The picker keeps RGB and HSV together: assigning
 * one channel updates the other form, then notifies colour listeners before HSV listeners. HSVUtil
 * counts hue in degrees, the picker from 0 to 1. In the image tests the gradient changes vertex
 * colours while fill settings change positions and texture coordinates, so results are read mainly
 * from the generated vertices.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/HSVUtil.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIGradient.h"

using namespace Engine;
using namespace Engine::UI;

namespace {
class UiColorPicker : public VornTest::EngineTest {};

void ExpectColor(Color c, Color want, float eps = 1e-6f) {
    EXPECT_NEAR(c.r, want.r, eps);
    EXPECT_NEAR(c.g, want.g, eps);
    EXPECT_NEAR(c.b, want.b, eps);
    EXPECT_NEAR(c.a, want.a, eps);
}
}  // namespace

TEST_F(UiColorPicker, HsvToRgbTable) {
    // For example 210, 0.5, 0.8: the largest channel is 0.8, the smallest 0.8 * (1 - 0.5) = 0.4,
    // and green lies between them at 0.6, as 210 is midway from 180 to 240.
    struct {
        double h, s, v;
        Color rgb;
    } cases[] = {
        {0, 1, 1, {1, 0, 0}},       {60, 1, 1, {1, 1, 0}},     {120, 1, 1, {0, 1, 0}},
        {180, 1, 1, {0, 1, 1}},     {240, 1, 1, {0, 0, 1}},    {300, 1, 1, {1, 0, 1}},
        {360, 1, 1, {1, 0, 0}},     {-60, 1, 1, {1, 0, 1}},    {720 + 30, 1, 1, {1, 0.5f, 0}},
        {210, 0.5, 0.8, {0.4f, 0.6f, 0.8f}}, {90, 0, 0.25, {0.25f, 0.25f, 0.25f}}, {45, 1, 0, {0, 0, 0}},
        {0, 2, 1.5, {1, 0, 0}},  // saturation and value clamped
    };
    for (auto& c : cases) {
        Color got = HSVUtil::ConvertHsvToRgb(c.h, c.s, c.v, 0.5f);
        ExpectColor(got, {c.rgb.r, c.rgb.g, c.rgb.b, 0.5f});
        // Going back works only where RGB still holds the information: black and grey have no hue,
        // and a clamped saturation is lost.
        if (c.s <= 1 && c.v > 0 && c.s > 0) {  // and back
            HsvColor back = HSVUtil::ConvertRgbToHsv(got);
            // fmod keeps the sign, so 360 is added and the remainder taken again: -60 becomes 300
            // and 750 becomes 30.
            double h = std::fmod(std::fmod(c.h, 360.0) + 360.0, 360.0);
            EXPECT_NEAR(back.h, h, 1e-4) << c.h;
            EXPECT_NEAR(back.s, c.s, 1e-6);
            EXPECT_NEAR(back.v, c.v, 1e-6);
        }
    }
    HsvColor grey = HSVUtil::ConvertRgbToHsv({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(grey.h, 0);
    EXPECT_EQ(grey.s, 0);
}

TEST_F(UiColorPicker, AssignChannelNotifiesColourThenHsv) {
    auto* picker = GameObject::Create("picker")->AddComponent<ColorPicker>();
    std::vector<std::string> order;
    Color lastColor;
    std::tuple<float, float, float> lastHsv;
    picker->onValueChanged().AddListener([&](Color c) {
        order.push_back("color");
        lastColor = c;
    });
    picker->onHSVChanged().AddListener([&](float h, float s, float v) {
        order.push_back("hsv");
        lastHsv = {h, s, v};
    });

    // White, then channel by channel. Channels are the enumeration's numbers.
    EXPECT_EQ(static_cast<int>(ColorValues::R), 0);
    EXPECT_EQ(static_cast<int>(ColorValues::Value), 6);
    // The picker starts white; without green it is (1, 0, 1), hue 300 of 360 degrees.
    picker->AssignColor(ColorValues::G, 0);  // magenta
    EXPECT_EQ(order, (std::vector<std::string>{"color", "hsv"}));
    ExpectColor(lastColor, {1, 0, 1, 1});
    EXPECT_NEAR(std::get<0>(lastHsv), 300.0f / 360.0f, 1e-6);
    EXPECT_EQ(std::get<1>(lastHsv), 1);
    EXPECT_EQ(std::get<2>(lastHsv), 1);

    picker->AssignColor(ColorValues::Hue, 0.5f);  // cyan
    ExpectColor(picker->CurrentColor(), {0, 1, 1, 1});
    picker->AssignColor(ColorValues::Saturation, 0);  // grey keeps its hue
    ExpectColor(picker->CurrentColor(), {1, 1, 1, 1});
    // White has no hue of its own, so 0.5 must be stored apart from RGB; raising the saturation
    // again brings cyan back.
    EXPECT_EQ(picker->H(), 0.5f);
    picker->AssignColor(ColorValues::Saturation, 1);
    picker->AssignColor(ColorValues::Value, 0.5f);
    ExpectColor(picker->CurrentColor(), {0, 0.5f, 0.5f, 1});
    picker->AssignColor(ColorValues::A, 0.25f);
    ExpectColor(lastColor, {0, 0.5f, 0.5f, 0.25f});
    picker->AssignColor(ColorValues::B, 2);  // clamped
    ExpectColor(picker->CurrentColor(), {0, 0.5f, 1, 0.25f});
    // Value is the largest channel, so blue at 1 lifts it from 0.5.
    EXPECT_EQ(picker->V(), 1);
    EXPECT_EQ(picker->GetValue(ColorValues::B), 1);

    // Every assignment notifies, also an unchanged one; a NaN is ignored.
    order.clear();
    picker->AssignColor(ColorValues::B, 1);
    picker->AssignColor(ColorValues::R, std::nanf(""));
    EXPECT_EQ(order, (std::vector<std::string>{"color", "hsv"}));
    // Unlike AssignColor, setting the whole colour to what it already is notifies nobody.
    picker->SetCurrentColor(picker->CurrentColor());
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(UiColorPicker, ListenerAssigningInsideNotificationSeesFinalState) {
    auto* picker = GameObject::Create("picker")->AddComponent<ColorPicker>();
    int calls = 0;
    picker->onValueChanged().AddListener([&](Color) {
        // The condition is needed because this assignment notifies too; without it the listener
        // would call itself without end.
        if (++calls == 1) picker->AssignColor(ColorValues::R, 0);
    });
    picker->AssignColor(ColorValues::B, 0);
    // White loses blue, then red inside the listener, which leaves green.
    ExpectColor(picker->CurrentColor(), {0, 1, 0, 1});
    EXPECT_EQ(calls, 2);
}

TEST_F(UiColorPicker, GradientTintsVerticesByRotation) {
    auto* rt = RectTransform::CreateObject("g");
    rt->SetSizeDelta({200, 100});
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->SetColor({1, 1, 1, 0.5f});
    auto* gradient = rt->gameObject()->AddComponent<UIGradient>();
    gradient->SetColor1({1, 0, 0, 1});
    gradient->SetColor2({0, 0, 1, 1});

    // Vertices: bottom-left, top-left, top-right, bottom-right.
    auto v = image->GenerateVertices();
    ASSERT_EQ(v.size(), 4u);
    // At rotation 0 the colours run left to right and are multiplied by the image's own, which
    // brings alpha to 0.5.
    ExpectColor(v[0].color, {1, 0, 0, 0.5f});
    ExpectColor(v[1].color, {1, 0, 0, 0.5f});
    ExpectColor(v[2].color, {0, 0, 1, 0.5f});
    EXPECT_EQ(v[2].position.x, 100);
    gradient->SetRotation(90);  // bottom to top
    v = image->GenerateVertices();
    ExpectColor(v[0].color, {1, 0, 0, 0.5f}, 1e-5f);
    ExpectColor(v[1].color, {0, 0, 1, 0.5f}, 1e-5f);
    gradient->SetRotation(180);  // right to left
    v = image->GenerateVertices();
    ExpectColor(v[0].color, {0, 0, 1, 0.5f}, 1e-5f);
    // The rect's centre gets the even mix, and alpha 1, as the image's colour plays no part in
    // Evaluate.
    ExpectColor(gradient->Evaluate(rt->rect(), {0, 0}), {0.5f, 0, 0.5f, 1}, 1e-5f);
    gradient->SetEnabled(false);
    ExpectColor(image->GenerateVertices()[0].color, {1, 1, 1, 0.5f});
}

TEST_F(UiColorPicker, FilledImageShrinksFromItsOrigin) {
    auto* rt = RectTransform::CreateObject("i");
    rt->SetSizeDelta({200, 100});
    auto* image = rt->gameObject()->AddComponent<Image>();
    // The sprite covers u from 0.5 to 1. A quarter fill ends at x = -100 + 0.25 * 200 = -50 and u
    // = 0.5 + 0.25 * 0.5 = 0.625.
    image->SetSprite(std::make_shared<Sprite>(Sprite{nullptr, {0.5f, 0, 0.5f, 1}, "half"}));
    image->SetType(Image::Type::Filled);
    image->SetFillAmount(0.25f);
    auto v = image->GenerateVertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].position.x, -100);
    EXPECT_EQ(v[2].position.x, -50);
    EXPECT_EQ(v[2].uv.x, 0.625f);
    image->SetFillOrigin(Image::FillOrigin::End);
    image->SetFillMethod(Image::FillMethod::Vertical);
    v = image->GenerateVertices();
    // End with Vertical keeps the top quarter: 50 - 0.25 * 100 = 25.
    EXPECT_EQ(v[0].position.y, 25);
    EXPECT_EQ(v[2].position.y, 50);
    image->SetFillAmount(-3);
    EXPECT_TRUE(image->GenerateVertices().empty());
}

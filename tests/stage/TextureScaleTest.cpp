#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/gfx/Texture2D.h"
#include "stage/TextureScale.h"

using Engine::Gfx::Color;
using Engine::Gfx::Texture2D;
using Engine::Gfx::TextureFormat;
using TextureTools::TextureScale;

namespace {

// A float texture with distinct, non-trivial pixels (no clamping or rounding on store).
std::unique_ptr<Texture2D> Pattern(int w, int h) {
    auto tex = std::make_unique<Texture2D>(w, h, TextureFormat::RGBAFloat);
    std::uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            tex->SetPixel(x, y, Color(static_cast<float>(x), static_cast<float>(y), static_cast<float>(s >> 8) / 16777216.0f, 1));
        }
    return tex;
}

class TextureScaleTest : public ::testing::Test {
protected:
    void TearDown() override { TextureScale::SetProcessorCount(0); }
};

TEST_F(TextureScaleTest, SlicesGiveTheRemainderToTheCaller) {
    struct Case {
        int processors, newHeight;
        std::vector<std::pair<int, int>> slices;
    };
    const Case cases[] = {
        {8, 100, {{0, 12}, {12, 24}, {24, 36}, {36, 48}, {48, 60}, {60, 72}, {72, 84}, {84, 100}}},
        {8, 1, {{0, 1}}},
        {1, 50, {{0, 50}}},
        {8, 3, {{0, 1}, {1, 2}, {2, 3}}},
        {3, 10, {{0, 3}, {3, 6}, {6, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processors << " x " << c.newHeight);
        std::vector<std::pair<int, int>> got;
        for (const auto& s : TextureScale::Slices(c.processors, c.newHeight)) got.emplace_back(s.Start, s.End);
        EXPECT_EQ(got, c.slices);
    }
}

TEST_F(TextureScaleTest, PointTakesEveryOtherColumnWhenHalving) {
    auto texOwner = Pattern(4, 2);
    Texture2D& tex = *texOwner;
    TextureScale::Point(tex, 2, 2);
    ASSERT_EQ(tex.width(), 2);
    ASSERT_EQ(tex.height(), 2);
    EXPECT_EQ(tex.GetPixel(0, 0).r, 0.0f);
    EXPECT_EQ(tex.GetPixel(1, 0).r, 2.0f);
    EXPECT_EQ(tex.GetPixel(1, 1).g, 1.0f);
    EXPECT_EQ(tex.format(), TextureFormat::RGBAFloat);
    EXPECT_TRUE(tex.isReadable());
    EXPECT_EQ(tex.Load(1, 0), tex.GetPixel(1, 0));  // applied to the device copy
}

TEST_F(TextureScaleTest, BilinearSamplesStopAQuarterPixelShortOfTheLastColumn) {
    Texture2D tex(2, 2, TextureFormat::RGBAFloat);
    tex.SetPixel(0, 0, Color(0, 0, 0, 1));
    tex.SetPixel(1, 0, Color(1, 0, 0, 1));
    tex.SetPixel(0, 1, Color(0, 1, 0, 1));
    tex.SetPixel(1, 1, Color(1, 1, 0, 1));
    TextureScale::Bilinear(tex, 4, 2);
    const float expected[] = {0, 0.25f, 0.5f, 0.75f};
    for (int x = 0; x < 4; ++x) {
        EXPECT_FLOAT_EQ(tex.GetPixel(x, 0).r, expected[x]);
        EXPECT_FLOAT_EQ(tex.GetPixel(x, 1).g, 0.5f);  // rows at 0 and 0.5
    }
}

TEST_F(TextureScaleTest, ResultDoesNotDependOnTheProcessorCount) {
    struct Size {
        int w, h;
    };
    for (bool bilinear : {false, true}) {
        for (Size to : {Size{50, 41}, Size{13, 61}, Size{7, 1}, Size{90, 9}}) {
            SCOPED_TRACE(testing::Message() << bilinear << " " << to.w << "x" << to.h);
            std::vector<Color> reference;
            for (int processors : {1, 2, 3, 7, 64}) {
                TextureScale::SetProcessorCount(processors);
                auto texOwner = Pattern(37, 23);
                Texture2D& tex = *texOwner;
                if (bilinear)
                    TextureScale::Bilinear(tex, to.w, to.h);
                else
                    TextureScale::Point(tex, to.w, to.h);
                ASSERT_EQ(tex.width(), to.w);
                if (reference.empty())
                    reference = tex.GetPixels();
                else
                    EXPECT_EQ(tex.GetPixels(), reference) << processors << " processors";
            }
        }
    }
}

TEST_F(TextureScaleTest, RefusedCallsLeaveTheTextureAlone) {
    auto lockedOwner = Pattern(4, 4);
    Texture2D& locked = *lockedOwner;
    locked.Apply(false, true);
    EXPECT_THROW(TextureScale::Point(locked, 2, 2), std::logic_error);
    EXPECT_EQ(locked.width(), 4);

    auto texOwner = Pattern(4, 4);
    Texture2D& tex = *texOwner;
    for (auto size : {std::pair{0, 4}, std::pair{4, -1}, std::pair{20000, 2}}) {
        EXPECT_THROW(TextureScale::Bilinear(tex, size.first, size.second), std::invalid_argument);
        EXPECT_EQ(tex.width(), 4);
    }
    // A refused call leaves the scaler usable.
    TextureScale::Point(tex, 2, 2);
    EXPECT_EQ(tex.width(), 2);
}

TEST_F(TextureScaleTest, BilinearOnASinglePixelSourceRepeatsIt) {
    Texture2D row(5, 1, TextureFormat::RGBAFloat);
    for (int x = 0; x < 5; ++x) row.SetPixel(x, 0, Color(static_cast<float>(x), 0, 0, 1));
    TextureScale::Bilinear(row, 9, 3);
    for (int y = 0; y < 3; ++y) {
        EXPECT_FLOAT_EQ(row.GetPixel(0, y).r, 0.0f);
        EXPECT_FLOAT_EQ(row.GetPixel(8, y).r, 4.0f * 8.0f / 9.0f);
    }

    Texture2D dot(1, 1, TextureFormat::RGBAFloat);
    dot.SetPixel(0, 0, Color(0.5f, 0.25f, 1, 1));
    TextureScale::Bilinear(dot, 3, 4);
    for (const Color& c : dot.GetPixels()) EXPECT_EQ(c, Color(0.5f, 0.25f, 1, 1));
}

TEST_F(TextureScaleTest, LdrFormatsKeepTheirFormat) {
    Texture2D tex(6, 6, TextureFormat::RGB24);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) tex.SetPixel(x, y, Color(x / 5.0f, y / 5.0f, 0, 1));
    TextureScale::Bilinear(tex, 12, 12);
    EXPECT_EQ(tex.format(), TextureFormat::RGB24);
    EXPECT_EQ(tex.width(), 12);
    EXPECT_FLOAT_EQ(tex.GetPixel(0, 0).r, 0.0f);
}

TEST_F(TextureScaleTest, WorkersRefuseRowsOutsideTheResult) {
    auto texOwner = Pattern(4, 4);
    Texture2D& tex = *texOwner;
    TextureScale::Point(tex, 4, 3);
    EXPECT_THROW(TextureScale::PointScale(TextureScale::ThreadData(0, 4)), std::out_of_range);
    EXPECT_THROW(TextureScale::BilinearScale(TextureScale::ThreadData(-1, 1)), std::out_of_range);
    EXPECT_THROW(TextureScale::BilinearScale(TextureScale::ThreadData(2, 1)), std::out_of_range);
}

TEST_F(TextureScaleTest, NothingOfACallIsKeptAfterIt) {
    auto texOwner = Pattern(64, 64);
    Texture2D& tex = *texOwner;
    // The workers find no source or result left, not even for rows the last call had.
    TextureScale::Point(tex, 4, 3);
    EXPECT_THROW(TextureScale::PointScale(TextureScale::ThreadData(0, 3)), std::out_of_range);
    TextureScale::Bilinear(tex, 2, 2);
    EXPECT_THROW(TextureScale::BilinearScale(TextureScale::ThreadData(0, 2)), std::out_of_range);
    EXPECT_EQ(tex.width(), 2);
}

}  // namespace

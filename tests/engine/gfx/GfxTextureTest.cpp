/*
 * Checks how textures store, convert, sample and release their texels. A Texture2D keeps a
 * readable copy, used by SetPixel and GetPixel, and a device copy, used by Load and Sample; Apply
 * carries changes from the first to the second, so tests that sample call it first. Render
 * textures have no such step, but make their storage on first use. Expected values follow from
 * each format's rounding and from texel centres lying at (x + 0.5) / width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/TexelStorage.h"
#include "engine/gfx/Texture2D.h"

using namespace Engine::Gfx;

namespace {

// One colour written with SetPixel and what GetPixel must return after the format has rounded,
// clamped or dropped channels.
struct StoreCase {
    TextureFormat format;
    Color in;
    Color expected;
};

class GfxTextureFormatTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(GfxTextureFormatTest, SetPixelStoresThroughTheFormat) {
    const StoreCase& c = GetParam();
    Texture2D tex(2, 2, c.format);
    tex.SetPixel(1, 0, c.in);
    // Reads the readable copy, so no Apply is needed; conversion has already happened when the
    // pixel was set.
    Color got = tex.GetPixel(1, 0);
    EXPECT_FLOAT_EQ(got.r, c.expected.r);
    EXPECT_FLOAT_EQ(got.g, c.expected.g);
    EXPECT_FLOAT_EQ(got.b, c.expected.b);
    EXPECT_FLOAT_EQ(got.a, c.expected.a);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Formats, GfxTextureFormatTest,
    ::testing::Values(
        // LDR formats clamp to [0, 1] and keep 8 bits.
        StoreCase{TextureFormat::RGBA32, {1.5f, -0.25f, 0.5f, 2.0f}, {1.0f, 0.0f, 128 / 255.0f, 1.0f}},
        StoreCase{TextureFormat::ARGB32, {kNaN, 0.2f, 1.0f, 0.0f}, {0.0f, 51 / 255.0f, 1.0f, 0.0f}},
        StoreCase{TextureFormat::RGB24, {0.1f, 7.0f, -1.0f, 0.25f}, {26 / 255.0f, 1.0f, 0.0f, 1.0f}},
        StoreCase{TextureFormat::R8, {0.75f, 0.9f, 0.9f, 0.1f}, {191 / 255.0f, 0.0f, 0.0f, 1.0f}},
        // HDR formats keep values above 1; half rounds to 11 significant bits, and a value beyond
        // its range, infinity included, keeps the largest half of its sign.
        StoreCase{TextureFormat::RGBAHalf, {3.0f, -2.5f, 1.0009765625f + 0.0001f, 70000.0f},
                  {3.0f, -2.5f, 1.0009765625f, 65504.0f}},
        StoreCase{TextureFormat::RGBAHalf, {65519.0f, 65520.0f, -1e9f, std::numeric_limits<float>::infinity()},
                  {65504.0f, 65504.0f, -65504.0f, 65504.0f}},
        StoreCase{TextureFormat::RGBAHalf, {-std::numeric_limits<float>::infinity(), 65504.0f, -65504.0f, 6e-8f},
                  {-65504.0f, 65504.0f, -65504.0f, 5.9604645e-8f}},
        StoreCase{TextureFormat::RGBAFloat, {3.25f, -7.0f, 1e-7f, 12345.678f}, {3.25f, -7.0f, 1e-7f, 12345.678f}}));

// Both half encoders (the hardware one where the build has it, and the scalar one of the
// table path) keep a value beyond the half range at the largest half, and agree bit for bit.
TEST(GfxTexture, HalfEncodersKeepValuesBeyondTheRangeAtTheLargestHalf) {
    using namespace TexelCodec;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        std::uint16_t bits;
    };
    // 65520 lies midway between 65504 and 65536, where usual half rounding would turn to infinity;
    // 65519.996 is the float just below it. Halves near the top are 32 apart, so 65503 rounds up
    // to 65504. The sign bit survives, even for -0.
    const Case cases[] = {{65504.0f, 0x7bff},  {65519.996f, 0x7bff}, {65520.0f, 0x7bff}, {70000.0f, 0x7bff},
                          {3.4e38f, 0x7bff},   {inf, 0x7bff},        {-65520.0f, 0xfbff}, {-inf, 0xfbff},
                          {1.0f, 0x3c00},      {-2.5f, 0xc100},      {0.0f, 0x0000},      {-0.0f, 0x8000},
                          {6e-8f, 0x0001},     {65503.0f, 0x7bff},   {32768.0f, 0x7800}};
    for (const Case& c : cases) {
        EXPECT_EQ(ToHalf(c.in), c.bits) << c.in;
        std::byte texel[16]{};  // room for any precision's texel
        // ToHalf is checked on its own above; this goes through the texel path, and the two must
        // give the same bits. Four half channels fill the first 8 bytes, which memcpy reads
        // without breaking aliasing rules.
        Encode({c.in, c.in, c.in, c.in}, {4, ChannelPrecision::Half}, texel);
        std::uint16_t h[4];
        std::memcpy(h, texel, 8);
        EXPECT_EQ(h[0], c.bits) << c.in;
        EXPECT_EQ(Decode(texel, ChannelPrecision::Half).r, FromHalf(c.bits)) << c.in;
    }
    // NaN never equals itself and has many bit patterns, so it can't be a row in the table.
    EXPECT_TRUE(std::isnan(FromHalf(ToHalf(std::numeric_limits<float>::quiet_NaN()))));
    std::byte texel[16]{};
    Encode({std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}, {4, ChannelPrecision::Half}, texel);
    EXPECT_TRUE(std::isnan(Decode(texel, ChannelPrecision::Half).r)) << "NaN stays NaN";
}

// A bilinear sample next to an over-range half texel is a finite blend, the same as next to the
// largest half.
TEST(GfxTexture, BilinearSamplesBesideAnOverRangeHalfTexelStayFinite) {
    // Texel 1 is bright and the other three are clear. Its centre is at u = 0.375, so the samples
    // run from midway to its left neighbour, through the centre, to midway to its right one.
    auto sampled = [](float bright) {
        Texture2D tex(4, 1, TextureFormat::RGBAHalf);
        tex.SetPixel(1, 0, {bright, bright, bright, 1});
        tex.Apply();
        std::vector<float> out;
        for (float u : {0.25f, 0.3125f, 0.375f, 0.4375f, 0.5f}) out.push_back(tex.SampleBilinear(u, 0.5f).r);
        return out;
    };
    const std::vector<float> largest = sampled(65504.0f);
    for (float v : largest) ASSERT_TRUE(std::isfinite(v));
    // The centre sample gives the texel in full, and the one at u = 0.25 gives half of it, 65504 /
    // 2 = 32752. Had infinity been stored, a neighbour weight of 0 times infinity would have
    // produced NaN.
    EXPECT_EQ(largest[2], 65504.0f);
    EXPECT_EQ(largest[0], 32752.0f);
    for (float beyond : {70000.0f, std::numeric_limits<float>::infinity()}) EXPECT_EQ(sampled(beyond), largest) << beyond;
}

TEST(GfxTexture, SetPixelIsSeenBySamplingOnlyAfterApply) {
    Texture2D tex(2, 1, TextureFormat::RGBAFloat);
    tex.filterMode = FilterMode::Point;
    tex.SetPixel(0, 0, {1, 0, 0, 1});
    EXPECT_EQ(tex.GetPixel(0, 0), Color(1, 0, 0, 1));
    EXPECT_EQ(tex.Load(0, 0), Color::clear()) << "device copy changes only on Apply";
    tex.Apply();
    EXPECT_EQ(tex.Load(0, 0), Color(1, 0, 0, 1));
    // In a texture two texels wide, u = 0.25 is the centre of texel 0.
    EXPECT_EQ(tex.Sample(0.25f, 0.5f), Color(1, 0, 0, 1));
}

TEST(GfxTexture, MakeNoLongerReadableDropsTheCpuCopy) {
    Texture2D tex(4, 4);
    tex.SetPixel(0, 0, Color::white());
    // The second argument drops the readable copy after the upload. From then on pixel access
    // throws, while Reinitialize refuses by returning false.
    tex.Apply(false, true);
    EXPECT_FALSE(tex.isReadable());
    EXPECT_THROW(tex.GetPixel(0, 0), std::logic_error);
    EXPECT_THROW(tex.SetPixel(0, 0, Color::black()), std::logic_error);
    EXPECT_FALSE(tex.Reinitialize(8, 8));
    EXPECT_EQ(tex.Load(0, 0), Color::white()) << "the device copy stays";
}

TEST(GfxTexture, PixelsRunRowByRowFromTheBottom) {
    Texture2D tex(3, 2, TextureFormat::RGBAFloat);
    std::vector<Color> px;
    for (int i = 0; i < 6; ++i) px.push_back({static_cast<float>(i), 0, 0, 1});
    tex.SetPixels(px);
    EXPECT_EQ(tex.GetPixel(2, 0).r, 2.0f);
    // Pixel 3 opens the second row because the first holds indices 0 to 2.
    EXPECT_EQ(tex.GetPixel(0, 1).r, 3.0f);
    EXPECT_EQ(tex.GetPixels(), px);
    EXPECT_THROW(tex.SetPixels(std::vector<Color>(5)), std::invalid_argument);
    // The two colours match the 2 x 1 block, but a block starting at column 2 would need column 3
    // of a texture three wide. A wrong count and a wrong position thus raise different exceptions.
    EXPECT_THROW(tex.SetPixels(2, 1, 2, 1, std::vector<Color>(2)), std::out_of_range);
}

TEST(GfxTexture, OutOfRangePixelsWrapOrClamp) {
    Texture2D tex(4, 1, TextureFormat::RGBAFloat);
    for (int x = 0; x < 4; ++x) tex.SetPixel(x, 0, {static_cast<float>(x), 0, 0, 1});
    tex.wrapMode = TextureWrapMode::Clamp;
    EXPECT_EQ(tex.GetPixel(-3, 0).r, 0.0f);
    // Both axes are clamped: (9, 5) becomes (3, 0).
    EXPECT_EQ(tex.GetPixel(9, 5).r, 3.0f);
    tex.wrapMode = TextureWrapMode::Repeat;
    // Index -1 wraps to 3, which C++'s % alone wouldn't give, as -1 % 4 is -1. Index 6 wraps to 2.
    EXPECT_EQ(tex.GetPixel(-1, 0).r, 3.0f);
    EXPECT_EQ(tex.GetPixel(6, 0).r, 2.0f);
}

struct SampleCase {
    TextureWrapMode wrap;
    float u;
    float expected;
};

class GfxTextureSampleTest : public ::testing::TestWithParam<SampleCase> {};

// Texels 0, 10, 20, 30 with centres at u = 0.125, 0.375, 0.625, 0.875.
TEST_P(GfxTextureSampleTest, BilinearSampling) {
    Texture2D tex(4, 1, TextureFormat::RGBAFloat);
    for (int x = 0; x < 4; ++x) tex.SetPixel(x, 0, {10.0f * x, 0, 0, 1});
    tex.Apply();
    // Set after Apply on purpose or not, the wrap mode acts at sampling time and needs no further
    // upload.
    tex.wrapMode = GetParam().wrap;
    EXPECT_FLOAT_EQ(tex.SampleBilinear(GetParam().u, 0.5f).r, GetParam().expected);
    // The second bilinear reader must agree with SampleBilinear for each wrap mode and coordinate.
    EXPECT_FLOAT_EQ(tex.GetPixelBilinear(GetParam().u, 0.5f).r, GetParam().expected);
}

// A coordinate u falls at u * 4 - 0.5 in texels. For 0.25 that is 0.5, midway between 0 and 10,
// giving 5. For 0 it is -0.5: Clamp reads texel 0 twice and gives 0, while Repeat blends 30 and 0
// to 15. With Repeat, 1.25 and -0.75 are the same place as 0.25. A coordinate of 1e30 can't be
// held in an int, so it has to be limited before conversion.
INSTANTIATE_TEST_SUITE_P(
    Wraps, GfxTextureSampleTest,
    ::testing::Values(SampleCase{TextureWrapMode::Clamp, 0.125f, 0.0f}, SampleCase{TextureWrapMode::Clamp, 0.25f, 5.0f},
                      SampleCase{TextureWrapMode::Clamp, 0.5f, 15.0f}, SampleCase{TextureWrapMode::Clamp, 0.0f, 0.0f},
                      SampleCase{TextureWrapMode::Clamp, 1.0f, 30.0f}, SampleCase{TextureWrapMode::Clamp, 1e30f, 30.0f},
                      SampleCase{TextureWrapMode::Clamp, -1e30f, 0.0f},
                      // Repeat blends the last texel with the first across the edge.
                      SampleCase{TextureWrapMode::Repeat, 0.0f, 15.0f}, SampleCase{TextureWrapMode::Repeat, 1.0f, 15.0f},
                      SampleCase{TextureWrapMode::Repeat, 1.25f, 5.0f}, SampleCase{TextureWrapMode::Repeat, -0.75f, 5.0f}));

TEST(GfxTexture, NonFiniteCoordinatesSampleAtZero) {
    Texture2D tex(2, 2, TextureFormat::RGBAFloat);
    // Texel (0, 0) is the one texel set, so reading 4 shows that both NaN and infinity were taken
    // as 0.
    tex.SetPixel(0, 0, {4, 4, 4, 4});
    tex.Apply();
    tex.filterMode = FilterMode::Point;
    EXPECT_EQ(tex.Sample(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()),
              Color(4, 4, 4, 4));
}

TEST(GfxTexture, RefusesBadSizes) {
    EXPECT_THROW(Texture2D(0, 4), std::invalid_argument);
    EXPECT_THROW(Texture2D(4, -1), std::invalid_argument);
    EXPECT_THROW(RenderTexture(kMaxTextureSize + 1, 4), std::invalid_argument);
}

TEST(GfxTexture, RenderTextureReleaseFreesStorageAndUseRecreatesIt) {
    RenderTexture rt(4, 4, 0, RenderTextureFormat::DefaultHDR);
    // Construction only describes the texture; the first Clear or Write makes its storage.
    EXPECT_FALSE(rt.IsCreated());
    rt.Clear({2, 2, 2, 2});
    EXPECT_TRUE(rt.IsCreated());
    EXPECT_EQ(rt.Load(3, 3), Color(2, 2, 2, 2)) << "DefaultHDR keeps values above 1";
    rt.Release();
    EXPECT_FALSE(rt.IsCreated());
    // Loading after Release gives clear instead of failing or showing the old 2s.
    EXPECT_EQ(rt.Load(0, 0), Color::clear());
    rt.Write(1, 1, {0.5f, 0, 0, 1});
    EXPECT_TRUE(rt.IsCreated());
    // The write remade the storage, and texels it didn't touch must start clear.
    EXPECT_EQ(rt.Load(0, 0), Color::clear());
    EXPECT_THROW(rt.Write(4, 0, Color::white()), std::out_of_range);
}

TEST(GfxTexture, TexelsTakeTheBytesTheirFormatNames) {
    struct Case {
        TextureFormat format;
        std::size_t bytesPerTexel;
    };
    // R8 and RGB24 also take 4 bytes per texel, because they are held as four 8-bit channels
    // whatever the format uses. A 32 x 16 texture is then 2048 bytes, or 8192 as RGBAFloat.
    const Case cases[] = {{TextureFormat::RGBA32, 4}, {TextureFormat::R8, 4}, {TextureFormat::RGB24, 4},
                          {TextureFormat::RGBAHalf, 8}, {TextureFormat::RGBAFloat, 16}};
    for (const Case& c : cases) {
        Texture2D tex(32, 16, c.format);
        EXPECT_EQ(tex.TexelBytes(), 32u * 16u * c.bytesPerTexel) << static_cast<int>(c.format);
        EXPECT_EQ(tex.ReadableCopyBytes(), tex.TexelBytes()) << static_cast<int>(c.format);
    }
    // A 2048 x 2048 RGBA8 picture: 16 MiB of texels and a readable copy of no more.
    Texture2D big(2048, 2048, TextureFormat::RGBA32);
    EXPECT_EQ(big.TexelBytes(), 16u << 20);
    EXPECT_LE(big.ReadableCopyBytes(), 16u << 20);
    big.Apply(false, true);
    EXPECT_EQ(big.ReadableCopyBytes(), 0u);
    EXPECT_EQ(big.TexelBytes(), 16u << 20);
    for (RenderTextureFormat f : {RenderTextureFormat::Default, RenderTextureFormat::DefaultHDR}) {
        RenderTexture rt(64, 64, 0, f);
        // Storage isn't made by the constructor, so it is created here before its size is read.
        rt.Create();
        EXPECT_EQ(rt.TexelBytes(), 64u * 64u * (f == RenderTextureFormat::Default ? 4u : 8u));
    }
}

TEST(GfxTexture, LdrRenderTextureClampsOnStore) {
    RenderTexture rt(1, 1);
    rt.Write(0, 0, {2.0f, -1.0f, 0.5f, 1.0f});
    EXPECT_EQ(rt.Load(0, 0), Color(1.0f, 0.0f, 128 / 255.0f, 1.0f));
}

TEST(GfxTexture, ReadPixelsCopiesTheActiveTarget) {
    auto rt = std::make_shared<RenderTexture>(4, 4);
    rt->Clear({0, 0, 1, 1});
    // An off-centre mark shows up flipped rows or swapped axes: a vertical flip would move it to
    // (2, 0).
    rt->Write(2, 3, {1, 0, 0, 1});
    Texture2D tex(4, 4, TextureFormat::ARGB32);
    RenderTexture::SetActive(nullptr);
    EXPECT_THROW(tex.ReadPixels({0, 0, 4, 4}, 0, 0), std::logic_error);
    RenderTexture::SetActive(rt);
    // A 4 x 4 area starting at x = 1 would need column 4, one past the edge. The whole read is
    // refused and not cut to fit.
    EXPECT_THROW(tex.ReadPixels({1, 0, 4, 4}, 0, 0), std::out_of_range);
    tex.ReadPixels({0, 0, 4, 4}, 0, 0);
    // The active target is global, so it is cleared before later tests run. The pixels are already
    // in the texture's readable copy.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(tex.GetPixel(2, 3), Color(1, 0, 0, 1));
    EXPECT_EQ(tex.GetPixel(0, 0), Color(0, 0, 1, 1));
}

TEST(GfxTexture, ReinitializeClearsAndResizes) {
    Texture2D tex(2, 2);
    tex.SetPixel(0, 0, Color::white());
    ASSERT_TRUE(tex.Reinitialize(5, 3));
    EXPECT_EQ(tex.width(), 5);
    EXPECT_EQ(tex.height(), 3);
    EXPECT_EQ(tex.GetPixels().size(), 15u);
    // The white texel isn't carried over: a new size starts from clear, even where the old and new
    // areas overlap.
    EXPECT_EQ(tex.GetPixel(0, 0), Color::clear());
}

}  // namespace

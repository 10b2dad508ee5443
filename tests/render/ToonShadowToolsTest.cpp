/*
 * Exercises the tools that write toon shadow lookup and shadow map images, and the colour preset
 * report, by running them and reading back the PNG files or log lines they leave. One fixture
 * points the data path at a temporary folder and decodes what appears there; a second builds on it
 * with a small face texture, two lookup textures and an export component. The data path, the
 * runtime, the active render texture and the shader registry are shared state, so set-up and tests
 * put them back in a known condition.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/NullReference.h"
#include "engine/core/Paths.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/ImageConversion.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/RenderTexturePool.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture2D.h"
#include "render/ColorPreset.h"
#include "render/ToonShadowLutGenerate.h"
#include "render/ToonShadowMapGenerate.h"

using namespace Engine;
using namespace Engine::Gfx;

namespace {

// gtest builds a new fixture for each test, so each has its own dir. It is destroyed after
// TearDown, by which time the data path no longer points into it.
class ToonShadowTools : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Paths::SetDataPath(dir.Path().string());
    }
    void TearDown() override {
        Paths::Reset();
        Runtime::Reset();
    }

    // Uses EXPECT because ASSERT needs a function that returns void. After a failure the image may
    // come back empty, so callers check its size before they index pixels.
    ImageConversion::Image ReadPng(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ImageConversion::Image image;
        std::string error;
        EXPECT_TRUE(ImageConversion::DecodePNG(bytes, image, &error)) << name << ": " << error;
        return image;
    }
    void WriteJunk(const std::string& name) {
        std::ofstream out(dir / name, std::ios::binary);
        out << std::string(100000, 'x');
    }
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The input must lie in 0..1, since
    // the cast doesn't clamp.
    static std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); }

    VornTest::TempDir dir;
};

TEST_F(ToonShadowTools, LookupImagesHoldTheTestColourAtTheDefaultWidth) {
    auto* tool = GameObject::Create("lut")->AddComponent<ToonShadowLutGenerate>();
    EXPECT_EQ(tool->width, 512);
    tool->testH = 0.2f;
    tool->testS = 0.4f;
    tool->testV = 0.6f;
    WriteJunk("Discretetest.png");  // overwritten, not appended to
    tool->GenerateLut();
    for (const char* name : {"Continuoustest.png", "Discretetest.png"}) {
        ImageConversion::Image image = ReadPng(name);
        ASSERT_EQ(image.width, 512) << name;
        ASSERT_EQ(image.height, 512) << name;
        ASSERT_EQ(image.channels, 4);
        bool all = true;
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            all = all && image.pixels[i] == Byte(0.2f) && image.pixels[i + 1] == Byte(0.4f) &&
                  image.pixels[i + 2] == Byte(0.6f) && image.pixels[i + 3] == 255;
        EXPECT_TRUE(all) << name;
    }
}

TEST_F(ToonShadowTools, SaveWritesPixelsBottomRowFirstIntoThePng) {
    auto* tool = GameObject::Create("lut")->AddComponent<ToonShadowLutGenerate>();
    tool->width = 2;
    // Index x + width * y, y = 0 the bottom row; the PNG's first row is the top one.
    tool->Save(LutType::Discrete, {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 0)});
    ImageConversion::Image image = ReadPng("Discretetest.png");
    ASSERT_EQ(image.width, 2);
    // Blue and the transparent white form the top row and so come first, followed by red and
    // green. White keeps its 255s although its alpha is 0.
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 255, 255, 0, 255, 0, 0, 255, 0, 255, 0, 255}));
    EXPECT_THROW(tool->Save(LutType::Discrete, {Color()}), std::invalid_argument);
}

TEST_F(ToonShadowTools, LookupWidthOutsideTheTextureLimitsIsRefused) {
    auto* tool = GameObject::Create("lut")->AddComponent<ToonShadowLutGenerate>();
    for (int width : {0, -3, kMaxTextureSize + 1}) {
        tool->width = width;
        EXPECT_THROW(tool->GenerateLut(), std::invalid_argument) << width;
    }
    // The width has to be checked before any output, as neither image may exist after a refusal.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The continuous lookup texture is white and the discrete one mid grey, so the first export should
// equal the face texture and the second half of it. Each lookup is uniform, so the column the
// shader picks doesn't matter.
class ToonShadowExport : public ToonShadowTools {
protected:
    void SetUp() override {
        ToonShadowTools::SetUp();
        // Other suites in this program leave their last blit target active; the tool must restore
        // whatever was active before, so start from none.
        RenderTexture::SetActive(nullptr);
        face = std::make_shared<Texture2D>(3, 2, TextureFormat::RGBA32);
        face->name = "Face";
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) face->SetPixel(x, y, Color(x / 2.0f, y * 1.0f, 0.6f, 1));
        face->Apply();
        auto lut = [](Color c) {
            auto t = std::make_shared<Texture2D>(4, 1, TextureFormat::RGBA32);
            for (int x = 0; x < 4; ++x) t->SetPixel(x, 0, c);
            t->Apply();
            return t;
        };
        tool = GameObject::Create("export")->AddComponent<ToonShadowMapGenerate>();
        tool->texture2D = face;
        tool->lutContinuous = lut(Color::white());
        tool->lutDiscrete = lut(Color(0.5f, 0.5f, 0.5f, 1));
    }
    std::shared_ptr<Texture2D> face;
    ToonShadowMapGenerate* tool = nullptr;
};

TEST_F(ToonShadowExport, RendersThroughTheShadowShaderIntoNamedFiles) {
    WriteJunk("FaceExportShadowContinuous.png");
    // Counted before the export, so the comparison afterwards holds whatever other tests left
    // live.
    const std::size_t live = RenderTexturePool::Shared().LiveCount();
    tool->GenerateShadowMap();
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), live);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    ASSERT_TRUE(tool->Mat);
    EXPECT_EQ(tool->Mat->shader()->name(), "Custom/GenerateShadow");

    ImageConversion::Image plain = ReadPng("FaceExportShadowContinuous.png");
    ImageConversion::Image shaded = ReadPng("FaceExportShadowDiscrete.png");
    ASSERT_EQ(plain.width, 3);
    ASSERT_EQ(plain.height, 2);
    ASSERT_EQ(shaded.width, 3);
    ASSERT_EQ(shaded.height, 2);
    for (int row = 0; row < 2; ++row) {
        const int y = 1 - row;  // PNG rows from the top
        for (int x = 0; x < 3; ++x) {
            const size_t i = static_cast<size_t>((row * 3 + x) * 4);
            const Color c = face->GetPixel(x, y);
            EXPECT_EQ(plain.pixels[i], Byte(c.r)) << x << "," << y;
            EXPECT_EQ(plain.pixels[i + 1], Byte(c.g));
            EXPECT_EQ(plain.pixels[i + 2], Byte(c.b));
            EXPECT_EQ(plain.pixels[i + 3], 255);
            // Half of a byte value can fall between two bytes, and the grey in the lookup is
            // itself rounded to 128 / 255, so one step of difference is allowed.
            EXPECT_NEAR(shaded.pixels[i], Byte(c.r * 0.5f), 1) << x << "," << y;
            EXPECT_NEAR(shaded.pixels[i + 1], Byte(c.g * 0.5f), 1);
            EXPECT_NEAR(shaded.pixels[i + 2], Byte(c.b * 0.5f), 1);
            EXPECT_EQ(shaded.pixels[i + 3], 255);
        }
    }
}

TEST_F(ToonShadowExport, FileNamesMadeFromTextureNamesMustBeOneSafePathComponent) {
    // The file name is the texture name + "ExportShadowContinuous.png" (26 bytes); at most NAME_MAX
    // (255) bytes in all.
    struct Case {
        std::string name;
        bool written;
    };
    // The limit counts bytes, not characters: 229 letters plus 26 make 255 and pass, 230 make 256
    // and fail, and so do 115 two-byte characters. Spaces and non-ASCII letters are accepted;
    // separators of both kinds and control characters are refused.
    const Case cases[] = {
        {"Face Main", true},
        {" Face ", true},
        {"Gesicht \xc3\x84rmel", true},  // "Ä"
        {"\xe9\xa1\x94", true},          // a CJK letter
        {std::string(229, 'a'), true},
        {std::string(230, 'a'), false},
        {[] { std::string s; for (int i = 0; i < 115; ++i) s += "\xc3\x84"; return s; }(), false},  // 230 bytes
        {"../Escape", false},
        {"a/b", false},
        {"/tmp/x", false},
        {"a\\b", false},
        {"tab\there", false},
        {"line\n", false},
        {"del\x7f", false},
        {"next line \xc2\x85", false},  // U+0085, a control character
    };
    auto outside = dir.Path().parent_path() / "EscapeExportShadowContinuous.png";
    for (const Case& c : cases) {
        face->name = c.name;
        const std::string file = c.name + "ExportShadowContinuous.png";
        if (c.written) {
            EXPECT_NO_THROW(tool->GenerateShadowMap(LutType::Continuous)) << c.name;
            EXPECT_EQ(ReadPng(file).width, 3) << c.name;
            // Accepted files are removed, so the empty folder at the end shows that refused names
            // left nothing behind.
            std::filesystem::remove(dir / file);
        } else {
            EXPECT_THROW(tool->GenerateShadowMap(LutType::Continuous), std::invalid_argument) << c.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(ToonShadowExport, MissingInputsThrowNullReference) {
    ShaderPtr shader = Shader::Find("Custom/GenerateShadow");
    ASSERT_TRUE(shader);
    Shader::Unregister("Custom/GenerateShadow");
    EXPECT_THROW(tool->GenerateShadowMap(LutType::Discrete), NullReference);
    // The shader goes back before the second half, so that the next exception is due to the
    // missing texture, and later tests find it registered.
    Shader::Register(shader);
    tool->texture2D = nullptr;
    EXPECT_THROW(tool->GenerateShadowMap(LutType::Discrete), NullReference);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The folder is not created, so the file can't be written. The active target must be restored on
// this path too.
TEST_F(ToonShadowExport, AFailedWriteReachesTheCaller) {
    Paths::SetDataPath((dir.Path() / "missing-folder").string());
    EXPECT_THROW(tool->GenerateShadowMap(LutType::Continuous), std::runtime_error);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

// l is the luma of the first colour, 0.2126 for pure red, and v compares the V of the first two
// colours and is 0 when they are equal. HSV triples are printed as colours, so blue's hue of 2/3
// appears in the red slot.
TEST(ColorPresetReport, OneInfoLinePerPresetWithLumaValueDropAndHsv) {
    ColorPreset preset;
    preset.Preset.push_back({Color(1, 0, 0, 1), Color(0, 0, 1, 1), Color(0, 0, 0, 1)});
    preset.Preset.push_back({Color(0.5f, 0.5f, 0.5f, 1), Color(0.25f, 0.5f, 0.125f, 1), Color(0, 1, 0, 1)});
    VornTest::LogCapture log;
    preset.GenerateLut();
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    // Red and blue share V = 1, so v is 0.
    EXPECT_EQ(entries[0].text,
              "l: 0.2126, v: 0, albedoHsv: RGBA(0.000, 1.000, 1.000, 1.000), shadow1Hsv: RGBA(0.667, 1.000, 1.000, "
              "1.000), shadow2Hsv: RGBA(0.000, 0.000, 0.000, 1.000)");
    // Grey: no saturation; (0.25, 0.5, 0.125): hue 1/3 - (0.25 - 0.125) / (6 * 0.375) = 0.2778.
    EXPECT_EQ(entries[1].text,
              "l: 0.5, v: 0, albedoHsv: RGBA(0.000, 0.000, 0.500, 1.000), shadow1Hsv: RGBA(0.278, 0.750, 0.500, "
              "1.000), shadow2Hsv: RGBA(0.333, 1.000, 1.000, 1.000)");
}

}  // namespace

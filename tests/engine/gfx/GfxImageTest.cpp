/*
 * Checks PNG and JPEG decoding and encoding against textures: exact round trips, row order,
 * clamping, size limits and refusal of damaged input. Test images come from the encoder itself,
 * from MakeJpeg, or from WritePng, which uses libpng directly. Damaged ones are made by cutting or
 * patching those bytes. Files store the top row first while texture y starts at the bottom, so the
 * row checks flip y. DecodePNG and DecodeJPEG fill a plain Image, whereas LoadImage replaces the
 * size, format and pixels of a texture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

#include "engine/gfx/ImageConversion.h"
#include "engine/gfx/Texture2D.h"
#include "support/JpegFile.h"

using namespace Engine::Gfx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Test-side PNG chunk CRC (standard reflected CRC-32), to forge headers.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Rewrites the IHDR size of a PNG (IHDR always follows the 8-byte signature) with a valid CRC.
Bytes WithPngSize(Bytes png, std::uint32_t w, std::uint32_t h) {
    // After the 8-byte signature come a 4-byte chunk length and a 4-byte type, so the width starts
    // at 16 and the height at 20.
    Put32(png.data() + 16, w);
    Put32(png.data() + 20, h);
    // The CRC covers the type and the 13 data bytes, 17 from offset 12, and is stored right behind
    // them at 29. It has to be computed after both sizes are written.
    Put32(png.data() + 29, Crc(png.data() + 12, 17));
    return png;
}

std::shared_ptr<Texture2D> PatternPtr(int w, int h, TextureFormat format) {
    auto t = std::make_shared<Texture2D>(w, h, format);
    Texture2D& tex = *t;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tex.SetPixel(x, y, Color((x * 37 % 256) / 255.0f, (y * 91 % 256) / 255.0f, ((x + y) * 13 % 256) / 255.0f,
                                     ((x * y) % 256) / 255.0f));
    tex.Apply();
    return t;
}
// The temporary shared_ptr frees the texture at the end of the full expression, so use this only
// as a call argument and do not keep a reference to it.
#define Pattern(w, h, f) (*PatternPtr(w, h, f))

// At 40 x 24 with 3 components the largest sample is 39 * 3 + 23 * 2 + 2 * 40 = 243, so nothing
// wraps past 255. Larger images do wrap, which adds sharp edges, so compare pixels only at sizes
// that stay within range.
Bytes MakeJpeg(int w, int h, int components, bool progressive) {
    // Smooth content, so the lossy codec stays close.
    auto jpg = VornTest::MakeJpegFile(w, h, components, progressive, [](int x, int y, int k) {
        return static_cast<unsigned char>(x * 3 + y * 2 + k * 40);
    });
    return Bytes(jpg.begin(), jpg.end());
}

TEST(GfxImage, PngRoundTripIsExactForLdrTextures) {
    for (TextureFormat format : {TextureFormat::RGBA32, TextureFormat::ARGB32, TextureFormat::RGB24, TextureFormat::R8}) {
        auto srcPtr = PatternPtr(13, 7, format);
        Texture2D& src = *srcPtr;
        Bytes png = ImageConversion::EncodeToPNG(src);
        ASSERT_FALSE(png.empty());
        // The size differs from the source on purpose: LoadImage has to resize the texture.
        Texture2D dst(2, 2);
        ASSERT_TRUE(ImageConversion::LoadImage(dst, png));
        EXPECT_EQ(dst.width(), 13);
        EXPECT_EQ(dst.height(), 7);
        EXPECT_EQ(dst.format(), TextureFormat::RGBA32);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                Color a = src.GetPixel(x, y), b = dst.GetPixel(x, y);
                if (format == TextureFormat::R8) a = {a.r, a.r, a.r, 1};  // grey PNG
                ASSERT_EQ(a, b) << "format " << static_cast<int>(format) << " at " << x << "," << y;
            }
        EXPECT_EQ(dst.Load(3, 2), dst.GetPixel(3, 2)) << "the device copy is filled too";
    }
}

TEST(GfxImage, PngTopRowIsTheTextureTopRow) {
    Texture2D src(1, 2, TextureFormat::RGBA32);
    src.SetPixel(0, 0, {1, 0, 0, 1});  // bottom
    src.SetPixel(0, 1, {0, 0, 1, 1});  // top
    Bytes png = ImageConversion::EncodeToPNG(src);
    ImageConversion::Image img;
    ASSERT_TRUE(ImageConversion::DecodePNG(png, img));
    ASSERT_EQ(img.channels, 4);
    // With 4 bytes per pixel and one pixel per row, byte 2 is the blue of the first row and byte 4
    // the red of the second.
    EXPECT_EQ(img.pixels[2], 255) << "first file row is blue";
    EXPECT_EQ(img.pixels[4], 255) << "second file row is red";
}

TEST(GfxImage, HdrValuesAreClampedWhenEncoded) {
    Texture2D src(1, 1, TextureFormat::RGBAFloat);
    src.SetPixel(0, 0, {4.0f, -1.0f, 0.5f, 1.0f});
    Texture2D dst(1, 1);
    // The last argument makes the texture unreadable after loading, so the pixel is checked
    // through Load and not GetPixel.
    ASSERT_TRUE(ImageConversion::LoadImage(dst, ImageConversion::EncodeToPNG(src), true));
    EXPECT_FALSE(dst.isReadable());
    // 4 clamps to 1 and -1 to 0; 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(dst.Load(0, 0), Color(1.0f, 0.0f, 128 / 255.0f, 1.0f));
}

TEST(GfxImage, TruncatedPngIsRefusedAndTheTextureKept) {
    Bytes png = ImageConversion::EncodeToPNG(Pattern(16, 16, TextureFormat::RGBA32));
    Texture2D dst(3, 3);
    dst.SetPixel(1, 1, Color::white());
    // The cuts fall inside the signature, right after it, inside IHDR and right behind it (8 + 25
    // = 33). The last two lose the 12-byte IEND chunk plus one byte, and just the final CRC byte.
    for (std::size_t len : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{20}, std::size_t{33},
                            png.size() / 2, png.size() - 13, png.size() - 1}) {
        Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(len));
        std::string error;
        ImageConversion::Image img;
        EXPECT_FALSE(ImageConversion::DecodePNG(cut, img, &error)) << len;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(ImageConversion::LoadImage(dst, cut)) << len;
    }
    // None of the failed loads may touch the texture, so it keeps its size and its white pixel.
    EXPECT_EQ(dst.width(), 3);
    EXPECT_EQ(dst.GetPixel(1, 1), Color::white());
}

TEST(GfxImage, HugePngDimensionsAreRefusedBeforeAllocating) {
    Bytes png = ImageConversion::EncodeToPNG(Pattern(4, 4, TextureFormat::RGBA32));
    struct Case {
        std::uint32_t w, h;
    };
    for (Case c : {Case{100000, 100000}, Case{0x7FFFFFFF, 1}, Case{1, 0x7FFFFFFF}, Case{16385, 1}, Case{4097, 4097},
                   Case{0, 4}}) {
        std::string error;
        ImageConversion::Image img;
        // WithPngSize repairs the CRC, so the refusal comes from the dimensions and not from a
        // checksum error.
        EXPECT_FALSE(ImageConversion::DecodePNG(WithPngSize(png, c.w, c.h), img, &error)) << c.w << "x" << c.h;
        EXPECT_TRUE(img.pixels.empty());
    }
}

TEST(GfxImage, DecodeLimitsAreAdjustable) {
    Bytes png = ImageConversion::EncodeToPNG(Pattern(64, 64, TextureFormat::RGBA32));
    // The limits are shared by later tests. Only EXPECT checks stand between here and the restore,
    // so a failing one cannot return early and leave the tight limits behind.
    auto saved = ImageConversion::GetDecodeLimits();
    ImageConversion::DecodeLimits tight;
    // 64 * 63 = 4032 is one row short of the 4096 pixels in the image.
    tight.maxPixels = 64 * 63;
    ImageConversion::SetDecodeLimits(tight);
    ImageConversion::Image img;
    EXPECT_FALSE(ImageConversion::DecodePNG(png, img));
    ImageConversion::SetDecodeLimits(saved);
    EXPECT_TRUE(ImageConversion::DecodePNG(png, img));
}

TEST(GfxImage, CorruptPngIsRefused) {
    Bytes png = ImageConversion::EncodeToPNG(Pattern(32, 32, TextureFormat::RGBA32));
    // A flipped byte anywhere after the signature breaks a chunk CRC or the compressed stream.
    for (std::size_t at : {std::size_t{14}, std::size_t{40}, png.size() / 2, png.size() - 20}) {
        Bytes bad = png;
        bad[at] ^= 0x5A;
        ImageConversion::Image img;
        EXPECT_FALSE(ImageConversion::DecodePNG(bad, img)) << at;
    }
    Bytes garbage(200, 0xAB);
    Texture2D dst(2, 2);
    EXPECT_FALSE(ImageConversion::LoadImage(dst, garbage));
}

TEST(GfxImage, JpegFromLibjpegDecodes) {
    for (bool progressive : {false, true}) {
        Bytes jpg = MakeJpeg(40, 24, 3, progressive);
        Texture2D tex(2, 2);
        ASSERT_TRUE(ImageConversion::LoadImage(tex, jpg));
        EXPECT_EQ(tex.width(), 40);
        EXPECT_EQ(tex.height(), 24);
        EXPECT_EQ(tex.format(), TextureFormat::RGB24);
        double worst = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                // Texture row 0 is the bottom one, so it matches file row 23.
                int fileRow = 23 - y;
                Color c = tex.GetPixel(x, y);
                float expect[3];
                for (int k = 0; k < 3; ++k) expect[k] = (x * 3 + fileRow * 2 + k * 40) / 255.0f;
                worst = std::max({worst, std::fabs(double(c.r - expect[0])), std::fabs(double(c.g - expect[1])),
                                  std::fabs(double(c.b - expect[2]))});
                ASSERT_EQ(c.a, 1.0f);
            }
        // Allows a difference of about 12 of 255 levels for JPEG loss.
        EXPECT_LT(worst, 0.05) << "progressive " << progressive;
    }
}

TEST(GfxImage, GreyJpegBecomesRgb) {
    ImageConversion::Image img;
    ASSERT_TRUE(ImageConversion::DecodeJPEG(MakeJpeg(8, 8, 1, false), img));
    EXPECT_EQ(img.channels, 3);
    EXPECT_EQ(img.pixels.size(), 8u * 8u * 3u);
    EXPECT_EQ(img.pixels[0], img.pixels[1]);
}

TEST(GfxImage, TruncatedOrHugeJpegIsRefused) {
    Bytes jpg = MakeJpeg(64, 64, 3, false);
    // The last cut removes just the two-byte end marker, and even that must be refused.
    for (std::size_t len : {std::size_t{3}, std::size_t{100}, jpg.size() / 2, jpg.size() - 2}) {
        Bytes cut(jpg.begin(), jpg.begin() + static_cast<std::ptrdiff_t>(len));
        std::string error;
        ImageConversion::Image img;
        EXPECT_FALSE(ImageConversion::DecodeJPEG(cut, img, &error)) << len;
        EXPECT_FALSE(error.empty());
    }
    // Patch the frame header (SOF0) to 60000 x 60000.
    Bytes huge = jpg;
    bool patched = false;
    // Finds the bytes FF C0, which a baseline file has and a progressive one does not. Behind them
    // come 2 length bytes and 1 precision byte, then height and width, big-endian; 0xEA60 is
    // 60000. The bound i + 9 keeps the patched bytes inside the file.
    for (std::size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
            patched = true;
            break;
        }
    ASSERT_TRUE(patched);
    ImageConversion::Image img;
    std::string error;
    EXPECT_FALSE(ImageConversion::DecodeJPEG(huge, img, &error));
    // The message has to name the limits, so a failure caused by something else in the patched
    // file does not pass.
    EXPECT_NE(error.find("limits"), std::string::npos) << error;
}

}  // namespace

namespace {

// Writes a PNG with libpng directly, for layouts our encoder never makes.
Bytes WritePng(int w, int h, int colorType, int bitDepth, bool interlaced, const std::vector<std::uint8_t>& rows,
               const std::vector<png_color>& palette = {}, const std::vector<png_byte>& trns = {}) {
    struct Out {
        Bytes bytes;
    } out;
    // Everything with a destructor exists before setjmp, so an error jump skips none.
    std::size_t rowBytes = rows.size() / static_cast<std::size_t>(h);
    std::vector<png_bytep> ptrs;
    // The pointers refer into rows, which must hold h rows of equal length.
    for (int y = 0; y < h; ++y) ptrs.push_back(const_cast<png_bytep>(rows.data()) + rowBytes * y);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; the empty result then makes the caller's
    // LoadImage check fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep d, png_size_t n) {
            // libpng hands over the output in pieces, so each is appended to what came before.
            auto* o = static_cast<Out*>(png_get_io_ptr(p));
            o->bytes.insert(o->bytes.end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its transparency have to be set before png_write_info, which writes them
    // out.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    // For an interlaced image this call goes through the Adam7 passes itself, so the rows are
    // given in normal order.
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

TEST(GfxImage, PaletteSixteenBitAndInterlacedPngsBecomeRgba) {
    // Palette of two entries, the second half transparent; 2x1.
    Bytes pal = WritePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {{255, 0, 0}, {0, 0, 255}}, {255, 128});
    Texture2D a(1, 1);
    ASSERT_TRUE(ImageConversion::LoadImage(a, pal));
    EXPECT_EQ(a.GetPixel(0, 0), Color(1, 0, 0, 1));
    EXPECT_EQ(a.GetPixel(1, 0), Color(0, 0, 1, 128 / 255.0f));

    // 16-bit grey + alpha, interlaced, 3x2: big-endian samples.
    std::vector<std::uint8_t> rows = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
                                      0x40, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00};
    Bytes grey = WritePng(3, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, rows);
    Texture2D b(1, 1);
    ASSERT_TRUE(ImageConversion::LoadImage(b, grey));
    ASSERT_EQ(b.width(), 3);
    // File row 0 is the texture's top row (y = 1).
    EXPECT_EQ(b.GetPixel(0, 1), Color(1, 1, 1, 0));
    // The 16-bit sample 0x8000 becomes 128 in 8 bits. Each row takes 3 pixels * 2 channels * 2
    // bytes = 12 bytes.
    EXPECT_EQ(b.GetPixel(1, 1), Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1));
    EXPECT_EQ(b.GetPixel(2, 0), Color(1, 1, 1, 128 / 255.0f));
}

}  // namespace

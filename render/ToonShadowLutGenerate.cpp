/*
 * Fills one square pixel buffer per lookup type, encodes it as PNG and writes it to the data
 * folder. The public GenerateLut drives the private overload and then Save. The types are handled
 * one after the other, so when the second fails, the first image is already on disk.
 */
#include "render/ToonShadowLutGenerate.h"

#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/gfx/ImageConversion.h"
#include "engine/gfx/Texture2D.h"
#include "render/ToonShadowFiles.h"

using Engine::Gfx::Color;

void ToonShadowLutGenerate::GenerateLut() {
    // Must come before the casts to size_t below, where a negative width would become a huge
    // count.
    if (width < 1 || width > Engine::Gfx::kMaxTextureSize)
        throw std::invalid_argument("ToonShadowLutGenerate: width " + std::to_string(width) + " out of range");
    for (LutType type : {LutType::Continuous, LutType::Discrete}) {
        std::vector<Color> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(width));
        GenerateLut(type, 0, pixels);
        GenerateLut(type, 1, pixels);
        Save(type, pixels);
    }
}

void ToonShadowLutGenerate::GenerateLut(LutType, int, std::vector<Color>& pixels) const {
    // The lookup layout is not settled: every region holds the test colour for now.
    const Color test(testH, testS, testV, 1.0f);
    for (Color& pixel : pixels) pixel = test;
}

void ToonShadowLutGenerate::Save(LutType type, const std::vector<Color>& pixels) const {
    // The size comes from the member width, not from pixels, so callers must pass exactly width x
    // width entries.
    Engine::Gfx::Texture2D texture(width, width, Engine::Gfx::TextureFormat::ARGB32, false);
    texture.SetPixels(pixels);
    const std::vector<std::uint8_t> png = Engine::Gfx::ImageConversion::EncodeToPNG(texture);
    WriteDataFolderFile(LutTypeName(type) + "test.png", png);
}

VORN_REGISTER_COMPONENT(ToonShadowLutGenerate, "ToonShadowLutGenerate")

#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/Texture2D.h"

namespace Engine::Gfx {

// PNG and JPEG bytes to and from textures. The decoders take pictures from outside: they refuse
// (return false, never crash or over-allocate) truncated or corrupt data and pictures beyond the
// decode limits, checked before any pixel memory is taken.
class VORN_ENGINE_API ImageConversion {
public:
    struct DecodeLimits {
        int maxWidth = kMaxTextureSize;
        int maxHeight = kMaxTextureSize;
        std::uint64_t maxPixels = 4096ull * 4096ull;
    };
    static void SetDecodeLimits(const DecodeLimits& limits);
    static DecodeLimits GetDecodeLimits();

    // 8-bit pixels, rows from the top, channels interleaved.
    struct Image {
        int width = 0;
        int height = 0;
        int channels = 0;  // 4 for PNG (RGBA), 3 for JPEG (RGB)
        std::vector<std::uint8_t> pixels;
    };
    // On failure `error` (when given) says why.
    static bool DecodePNG(std::span<const std::uint8_t> bytes, Image& out, std::string* error = nullptr);
    static bool DecodeJPEG(std::span<const std::uint8_t> bytes, Image& out, std::string* error = nullptr);
    static bool IsPNG(std::span<const std::uint8_t> bytes);
    static bool IsJPEG(std::span<const std::uint8_t> bytes);

    // PNG or JPEG by signature. On success the texture takes the picture's size, RGBA32 for PNG
    // and RGB24 for JPEG, both copies filled; markNonReadable drops the CPU copy. On failure it
    // returns false and leaves the texture as it was.
    static bool LoadImage(Texture2D& texture, std::span<const std::uint8_t> bytes, bool markNonReadable = false);

    // The CPU copy as an 8-bit PNG (grey for R8, RGB for RGB24, RGBA otherwise; values clamped),
    // top row first. Throws std::logic_error for a non-readable texture; empty on encoder failure.
    static std::vector<std::uint8_t> EncodeToPNG(const Texture2D& texture);
};

}  // namespace Engine::Gfx

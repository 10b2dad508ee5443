// Image loader: PNG and JPEG bytes from outside never crash the decoders or exceed the limits, and
// whatever loads re-encodes and decodes to the same size.
#include <cstdint>
#include <cstdlib>

#include "engine/gfx/ImageConversion.h"
#include "engine/gfx/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine::Gfx;
    static const bool limited = [] {
        // Small pictures keep each run fast; the size checks themselves are what is fuzzed.
        ImageConversion::DecodeLimits limits;
        limits.maxPixels = 256 * 256;
        ImageConversion::SetDecodeLimits(limits);
        return true;
    }();
    (void)limited;
    Texture2D texture(1, 1);
    if (!ImageConversion::LoadImage(texture, {data, size})) {
        if (texture.width() != 1 || texture.height() != 1) std::abort();
        return 0;
    }
    if (static_cast<std::uint64_t>(texture.width()) * static_cast<std::uint64_t>(texture.height()) > 256 * 256)
        std::abort();
    auto png = ImageConversion::EncodeToPNG(texture);
    Texture2D again(1, 1);
    if (!ImageConversion::LoadImage(again, png) || again.width() != texture.width() ||
        again.height() != texture.height())
        std::abort();
    return 0;
}

/*
 * Turns PNG and JPEG bytes into 8-bit pixels or textures through libpng and libjpeg, and writes
 * textures out as PNG. Each public decoder checks the signature, copies the shared limits into a
 * state struct and passes it to a helper that calls setjmp. Library errors leave their text in
 * that struct and make the helper return false. The decoder then destroys the library objects on
 * either outcome and moves the picture to the caller only on success. Pictures run from the top
 * row and textures from the bottom row, so LoadImage and EncodeToPNG both flip.
 */
#include "engine/gfx/ImageConversion.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

// The decoders report errors by longjmp from the libraries' error callbacks. Every function that
// calls setjmp below keeps all state in caller-owned structs reached through pointers and has no
// automatic object with a destructor, so the jump skips nothing and reads no indeterminate local.

namespace Engine::Gfx {

namespace {

// Guards g_limits. A decode copies the limits once at its start, so a later change does not affect
// a picture already being read.
std::mutex g_limitsMutex;
ImageConversion::DecodeLimits g_limits;

constexpr std::size_t kMessageSize = 200;

// The sides are 64-bit so that w * h cannot wrap for the 32-bit sizes the decoders pass in. By
// pixel count, the default limit of 16777216 admits 4096x4096 and refuses 4097x4096, which has
// 16781312. `message` must hold kMessageSize bytes.
bool WithinLimits(std::uint64_t w, std::uint64_t h, const ImageConversion::DecodeLimits& lim, char* message) {
    if (w == 0 || h == 0) {
        std::snprintf(message, kMessageSize, "empty picture");
        return false;
    }
    if (w > static_cast<std::uint64_t>(lim.maxWidth) || h > static_cast<std::uint64_t>(lim.maxHeight) ||
        w * h > lim.maxPixels) {
        std::snprintf(message, kMessageSize, "picture of %llux%llu exceeds the decode limits",
                      static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- PNG

struct PngState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Never exceeds size: PngRead checks the remainder before it advances.
    std::size_t pos = 0;
    ImageConversion::DecodeLimits limits;
    char message[kMessageSize] = {};
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Row pointers for both directions. They live here rather than in the functions with setjmp,
    // so a jump cannot skip their destructor.
    std::vector<png_bytep> rows;
    ImageConversion::Image* out = nullptr;
    std::vector<std::uint8_t>* encoded = nullptr;  // encoder output
};

// libpng must not get control back after an error, so this jumps to the setjmp of the running
// helper. The first message is kept, since it lies closest to the cause.
[[noreturn]] void PngError(png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    if (st && st->message[0] == '\0') std::snprintf(st->message, kMessageSize, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep dest, png_size_t length) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to pos, which could wrap. With size 100 and pos
    // 90, a request for 12 exceeds the remaining 10, and png_error does not return, so the copy is
    // not reached.
    if (length > st->size - st->pos) png_error(png, "truncated PNG data");
    std::memcpy(dest, st->data + st->pos, length);
    st->pos += length;
}

// Returns false on any failure; st->png/st->info are destroyed by the caller.
bool PngDecodeInto(PngState* st) {
    // Must come before the libpng calls below, since PngError lands here, where setjmp then
    // returns nonzero.
    if (setjmp(png_jmpbuf(st->png))) return false;
    png_set_read_fn(st->png, st, PngRead);
    // Lets libpng refuse an oversized side while it reads the header; WithinLimits below adds the
    // pixel count.
    png_set_user_limits(st->png, static_cast<png_uint_32>(st->limits.maxWidth),
                        static_cast<png_uint_32>(st->limits.maxHeight));
    // Bounds ancillary chunks, which the picture limits do not cover: at most 256 are kept, and
    // none may expand beyond 8 MiB.
    png_set_chunk_cache_max(st->png, 256);
    png_set_chunk_malloc_max(st->png, 8u << 20);
    png_read_info(st->png, st->info);

    const png_uint_32 w = png_get_image_width(st->png, st->info);
    const png_uint_32 h = png_get_image_height(st->png, st->info);
    if (!WithinLimits(w, h, st->limits, st->message)) return false;

    const int colorType = png_get_color_type(st->png, st->info);
    png_set_expand(st->png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    // Scales 16-bit channels down to 8, so that each channel takes one byte as Image requires.
    png_set_scale_16(st->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(st->png);
    png_set_add_alpha(st->png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is already there
    // Has libpng merge the passes of an interlaced file into full rows. Like the other transforms
    // it must be requested before png_read_update_info, which settles the row size.
    png_set_interlace_handling(st->png);
    png_read_update_info(st->png, st->info);
    // A 10-pixel row of a 1-bit palette file takes 2 bytes in the file but must be 40 here. libpng
    // writes through bare row pointers, so any other size has to stop before the buffer is filled.
    if (png_get_rowbytes(st->png, st->info) != static_cast<std::size_t>(w) * 4u) {
        std::snprintf(st->message, kMessageSize, "unexpected PNG row layout");
        return false;
    }

    // Within the limits, w * h * 4 fits easily in size_t.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4u;
    st->out->pixels.resize(rowBytes * h);  // may throw std::bad_alloc: the caller catches it
    st->rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) st->rows[y] = st->out->pixels.data() + rowBytes * y;
    png_read_image(st->png, st->rows.data());
    // Reads the remaining chunks up to the end marker, so a file cut off after its pixel data
    // fails as well.
    png_read_end(st->png, nullptr);
    st->out->width = static_cast<int>(w);
    st->out->height = static_cast<int>(h);
    st->out->channels = 4;
    return true;
}

// libpng delivers the file in pieces, so each one is appended to the output.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    try {
        st->encoded->insert(st->encoded->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

// A vector needs no flushing, but a null callback would make libpng use its default, which treats
// the io pointer as a FILE.
void PngFlush(png_structp) {}

// Expects st->rows to hold `height` pointers, top row first, each to `width` pixels with the
// channels of colorType. On false, st->encoded may hold part of a file.
bool PngEncodeInto(PngState* st, int width, int height, int colorType) {
    if (setjmp(png_jmpbuf(st->png))) return false;
    png_set_write_fn(st->png, st, PngWrite, PngFlush);
    png_set_IHDR(st->png, st->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(st->png, st->info);
    png_write_image(st->png, st->rows.data());
    png_write_end(st->png, nullptr);
    return true;
}

// ---------------------------------------------------------------- JPEG

constexpr int kMaxJpegScans = 1000;  // progressive files with endless scans would decode forever

// cinfo keeps pointers to err, progress and the struct itself, so a state must stay at one address
// while it is in use.
struct JpegState {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    // Tells DecodeJPEG whether there is a decompressor to destroy.
    bool created = false;
    ImageConversion::DecodeLimits limits;
    char message[kMessageSize] = {};
    ImageConversion::Image* out = nullptr;
};

JpegState* StateOf(j_common_ptr c) { return static_cast<JpegState*>(c->client_data); }

// libjpeg requires that error_exit does not return, and its default one ends the process. Text
// already in message wins, which lets the callbacks below set their own reason before calling
// this.
[[noreturn]] void JpegErrorExit(j_common_ptr c) {
    JpegState* st = StateOf(c);
    if (st->message[0] == '\0') {
        char buffer[JMSG_LENGTH_MAX];
        (*c->err->format_message)(c, buffer);
        std::snprintf(st->message, kMessageSize, "%s", buffer);
    }
    std::longjmp(st->jump, 1);
}

void JpegEmitMessage(j_common_ptr c, int level) {
    // A premature end of data is only a warning to libjpeg (it pads with grey); a truncated
    // picture is refused here.
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) {
        std::snprintf(StateOf(c)->message, kMessageSize, "truncated JPEG data");
        JpegErrorExit(c);
    }
    if (level < 0) c->err->num_warnings++;
}

// libjpeg calls this repeatedly while it works, so a long run of scans is stopped midway: scan
// 1000 still passes and scan 1001 ends the decode.
void JpegProgress(j_common_ptr c) {
    if (c->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(c);
        if (d->input_scan_number > kMaxJpegScans) {
            std::snprintf(StateOf(c)->message, kMessageSize, "too many JPEG scans");
            JpegErrorExit(c);
        }
    }
}

bool JpegDecodeInto(JpegState* st, const std::uint8_t* data, std::size_t size) {
    // jpeg_std_error fills in the whole error struct, so the two overrides must follow it. The
    // error manager and client_data must both be in place before jpeg_create_decompress, which can
    // already fail and which preserves these two fields.
    st->cinfo.err = jpeg_std_error(&st->err);
    st->err.error_exit = JpegErrorExit;
    st->err.emit_message = JpegEmitMessage;
    st->cinfo.client_data = st;
    if (setjmp(st->jump)) return false;
    jpeg_create_decompress(&st->cinfo);
    // Set only after creation has succeeded; a jump out of jpeg_create_decompress leaves it false.
    st->created = true;
    // The memory manager exists only after creation, which also clears the progress pointer, so
    // both are set here and not earlier.
    st->cinfo.mem->max_memory_to_use = 512L << 20;
    st->progress.progress_monitor = JpegProgress;
    st->cinfo.progress = &st->progress;
    jpeg_mem_src(&st->cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&st->cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(st->message, kMessageSize, "no JPEG picture");
        return false;
    }
    // Checked on the header alone, before jpeg_start_decompress allocates its working buffers.
    if (!WithinLimits(st->cinfo.image_width, st->cinfo.image_height, st->limits, st->message)) return false;
    // Must sit between reading the header, which picks a default, and starting. Grey and YCbCr
    // pictures convert to RGB; a colour space libjpeg cannot convert, such as CMYK, ends in
    // JpegErrorExit.
    st->cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&st->cinfo);
    // The buffer below is sized for three bytes per pixel at full size, so any other layout must
    // not reach it.
    if (st->cinfo.output_components != 3 || st->cinfo.output_width != st->cinfo.image_width ||
        st->cinfo.output_height != st->cinfo.image_height) {
        std::snprintf(st->message, kMessageSize, "unexpected JPEG output layout");
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(st->cinfo.output_width) * 3u;
    st->out->pixels.resize(rowBytes * st->cinfo.output_height);  // may throw: the caller catches it
    while (st->cinfo.output_scanline < st->cinfo.output_height) {
        // libjpeg advances output_scanline with each row it delivers, which moves the target
        // along: at width 100, scanline 2 starts at byte 600.
        JSAMPROW row = st->out->pixels.data() + rowBytes * st->cinfo.output_scanline;
        // Without this check, a call that delivers no row would repeat forever.
        if (jpeg_read_scanlines(&st->cinfo, &row, 1) != 1) {
            std::snprintf(st->message, kMessageSize, "JPEG decoding stalled");
            return false;
        }
    }
    // Reads on to the end marker, so data that ends too early here still fails through
    // JpegEmitMessage.
    jpeg_finish_decompress(&st->cinfo);
    st->out->width = static_cast<int>(st->cinfo.output_width);
    st->out->height = static_cast<int>(st->cinfo.output_height);
    st->out->channels = 3;
    return true;
}

// Callers may pass a null error. The fallback text covers failures that left no message, such as a
// null result from png_create_info_struct.
void SetError(std::string* error, const char* message) {
    if (error) *error = message[0] ? message : "decode failed";
}

}  // namespace

// A side below 1 or above kMaxTextureSize becomes kMaxTextureSize, so 0 means the largest side,
// not none. Positive sides also keep the later casts to unsigned types valid. maxPixels is taken
// as given.
void ImageConversion::SetDecodeLimits(const DecodeLimits& limits) {
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
    if (g_limits.maxWidth > kMaxTextureSize || g_limits.maxWidth < 1) g_limits.maxWidth = kMaxTextureSize;
    if (g_limits.maxHeight > kMaxTextureSize || g_limits.maxHeight < 1) g_limits.maxHeight = kMaxTextureSize;
}

ImageConversion::DecodeLimits ImageConversion::GetDecodeLimits() {
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

bool ImageConversion::IsPNG(std::span<const std::uint8_t> bytes) {
    // The length test comes first because png_sig_cmp reads 8 bytes.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool ImageConversion::IsJPEG(std::span<const std::uint8_t> bytes) {
    // The start-of-image marker FF D8 plus the FF that opens the next marker.
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Decodes into a local image, so `out` stays untouched on every failure.
bool ImageConversion::DecodePNG(std::span<const std::uint8_t> bytes, Image& out, std::string* error) {
    if (!IsPNG(bytes)) {
        SetError(error, "not PNG data");
        return false;
    }
    Image image;
    PngState st;
    st.data = bytes.data();
    st.size = bytes.size();
    st.limits = GetDecodeLimits();
    st.out = &image;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
    if (!st.png) {
        SetError(error, "out of memory");
        return false;
    }
    st.info = png_create_info_struct(st.png);
    bool ok = false;
    if (st.info) {
        // Catches a failed resize in PngDecodeInto. It is thrown between libpng calls, so it does
        // not unwind through the library's C frames.
        try {
            ok = PngDecodeInto(&st);
        } catch (const std::bad_alloc&) {
            std::snprintf(st.message, kMessageSize, "out of memory");
            ok = false;
        }
    }
    // Runs after success, error jump and exception alike, which is why PngDecodeInto can return
    // without cleaning up.
    png_destroy_read_struct(&st.png, st.info ? &st.info : nullptr, nullptr);
    if (!ok) {
        SetError(error, st.message);
        return false;
    }
    out = std::move(image);
    return true;
}

bool ImageConversion::DecodeJPEG(std::span<const std::uint8_t> bytes, Image& out, std::string* error) {
    if (!IsJPEG(bytes)) {
        SetError(error, "not JPEG data");
        return false;
    }
    Image image;
    auto st = std::make_unique<JpegState>();
    st->limits = GetDecodeLimits();
    st->out = &image;
    bool ok = false;
    try {
        ok = JpegDecodeInto(st.get(), bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
        std::snprintf(st->message, kMessageSize, "out of memory");
        ok = false;
    }
    if (st->created) jpeg_destroy_decompress(&st->cinfo);
    if (!ok) {
        SetError(error, st->message);
        return false;
    }
    out = std::move(image);
    return true;
}

// The signature alone picks decoder and format. The texture is first touched by AssignDecoded8,
// after everything that can return false.
bool ImageConversion::LoadImage(Texture2D& texture, std::span<const std::uint8_t> bytes, bool markNonReadable) {
    Image image;
    TextureFormat format;
    if (IsPNG(bytes)) {
        if (!DecodePNG(bytes, image)) return false;
        format = TextureFormat::RGBA32;
    } else if (IsJPEG(bytes)) {
        if (!DecodeJPEG(bytes, image)) return false;
        format = TextureFormat::RGB24;
    } else {
        return false;
    }
    const int w = image.width, h = image.height, ch = image.channels;
    // Four bytes per texel even for RGB24, whose alpha is filled with 255: a 2x3 JPEG has 18 bytes
    // of pixels and 24 here. Texel row 0 takes file row 2, the last one.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Files store the top row first; textures the bottom row first.
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(h - 1 - y) * w * ch;
        std::uint8_t* dst = texels.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, src += ch, dst += 4) {
            dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
            dst[3] = ch == 4 ? src[3] : 255;
        }
    }
    texture.AssignDecoded8(w, h, format, texels, !markNonReadable);
    return true;
}

std::vector<std::uint8_t> ImageConversion::EncodeToPNG(const Texture2D& texture) {
    const TexelStorage& texels = texture.ReadableStorage();  // throws when not readable
    const int w = texture.width(), h = texture.height();
    int channels = 4, colorType = PNG_COLOR_TYPE_RGBA;
    if (texture.format() == TextureFormat::R8) channels = 1, colorType = PNG_COLOR_TYPE_GRAY;
    else if (texture.format() == TextureFormat::RGB24) channels = 3, colorType = PNG_COLOR_TYPE_RGB;

    // 8-bit texels go out as they are; half and float ones round to the nearest 1/255.
    auto to8 = [](float v) -> std::uint8_t {
        // Written as a negated test so that NaN becomes 0 along with negative values.
        if (!(v > 0.0f)) return 0;
        if (v >= 1.0f) return 255;
        // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
        return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    };
    const ChannelPrecision precision = texels.precision();
    // The step between texels depends on the precision alone, not on the format's channel count.
    // An R8 texture therefore writes the first channel of each texel and steps over the rest.
    const std::size_t stride = BytesPerTexel(precision);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * channels;
    std::vector<std::uint8_t> raw(rowBytes * h);
    for (int y = 0; y < h; ++y) {
        const std::byte* src = texels.data() + static_cast<std::size_t>(h - 1 - y) * w * stride;
        std::uint8_t* dst = raw.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < w; ++x, src += stride) {
            if (precision == ChannelPrecision::Unorm8) {
                for (int k = 0; k < channels; ++k) *dst++ = static_cast<std::uint8_t>(src[k]);
                continue;
            }
            const Color c = TexelCodec::Decode(src, precision);
            const float v[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < channels; ++k) *dst++ = to8(v[k]);
        }
    }

    std::vector<std::uint8_t> encoded;
    PngState st;
    st.encoded = &encoded;
    st.rows.resize(static_cast<std::size_t>(h));
    // These point into raw, which must stay alive and unresized until PngEncodeInto returns. The
    // flip is already done, so they go in order.
    for (int y = 0; y < h; ++y) st.rows[static_cast<std::size_t>(y)] = raw.data() + static_cast<std::size_t>(y) * rowBytes;
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
    if (!st.png) return {};
    st.info = png_create_info_struct(st.png);
    bool ok = st.info && PngEncodeInto(&st, w, h, colorType);
    png_destroy_write_struct(&st.png, st.info ? &st.info : nullptr);
    // Drops whatever part of the file was written before the failure.
    if (!ok) return {};
    return encoded;
}

}  // namespace Engine::Gfx

/*
 * Turns raw bytes into valid UTF-8. DecodeText checks the leading bytes for a byte-order mark,
 * skips it and passes the rest to the decoder for that encoding. The decoders share no state and
 * never reject input: what they can't decode becomes U+FFFD and the walk goes on.
 */
#include "framework/TextDecoding.h"

#include "engine/core/Utf8.h"

namespace VornSys::Tools::TextDecoding {
using Engine::AppendUtf8;

std::string CleanUtf8(const std::uint8_t* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t b = p[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong forms and F5 upward would pass U+10FFFF, so they get
        // length 0, as does a stray continuation byte.
        std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        char32_t c = 0;
        if (ok) {
            // The mask keeps the lead byte's payload bits: E2 82 AC has length 3, so 0x0F leaves
            // 2, then 0x82, then 0x20AC.
            c = b & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                c = (c << 6) | (p[i + k] & 0x3F);
            }
        }
        // Overlong forms, surrogates and values above U+10FFFF are invalid too.
        if (ok && ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                   (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            // Only one byte is skipped, so a good character after a broken sequence survives: E2
            // 41 gives U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

std::string DecodeUtf16(const std::uint8_t* p, std::size_t n, bool big) {
    std::string out;
    auto unit = [&](std::size_t i) -> char32_t {
        return big ? static_cast<char32_t>(p[i] << 8 | p[i + 1]) : static_cast<char32_t>(p[i + 1] << 8 | p[i]);
    };
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step below,
                // with the loop's own, passes all four bytes.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD
    }
    if (i < n) AppendUtf8(out, 0xFFFD);
    return out;
}

std::string DecodeUtf32(const std::uint8_t* p, std::size_t n, bool big) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 < n; i += 4) {
        // Each byte is widened before the shift by 24, which could overflow a signed int for bytes
        // from 0x80 up.
        char32_t c = big ? (char32_t(p[i]) << 24 | char32_t(p[i + 1]) << 16 | char32_t(p[i + 2]) << 8 | p[i + 3])
                         : (char32_t(p[i + 3]) << 24 | char32_t(p[i + 2]) << 16 | char32_t(p[i + 1]) << 8 | p[i]);
        AppendUtf8(out, c);
    }
    // One to three leftover bytes give a single U+FFFD.
    if (i < n) AppendUtf8(out, 0xFFFD);
    return out;
}

std::string DecodeText(const std::uint8_t* p, std::size_t n) {
    // Must come before the UTF-16 test, because FF FE 00 00 also begins with the little-endian
    // UTF-16 mark.
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) return DecodeUtf32(p + 4, n - 4, false);
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) return DecodeUtf32(p + 4, n - 4, true);
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return CleanUtf8(p + 3, n - 3);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return DecodeUtf16(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return DecodeUtf16(p + 2, n - 2, true);
    return CleanUtf8(p, n);
}

}  // namespace VornSys::Tools::TextDecoding

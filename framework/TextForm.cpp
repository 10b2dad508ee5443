/*
 * Builds the text of reals, exceptions and type names. For a real, FormatReal takes the digits and
 * exponent from std::to_chars and places the point itself; FloatChars sets the limit for plain
 * digits and FloatText copies the fixed buffer into a string. An exception pointer is rethrown to
 * reach the overload that takes a reference.
 */
#include "framework/TextForm.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

#include "engine/core/TypeName.h"

namespace VornSys::Base {
namespace {

// The general number form: the shortest digits that read back to the same value, written
// plainly while the point stands at most maxPlaces digits after the first one and at most three
// zeros before it, else as d[.ddd]E+XX (sign always, at least two exponent digits).
template <typename F>
RealText FormatReal(F value, int maxPlaces) {
    RealText out;
    // Does not check the buffer's 40 places; the longest result, a negative 17-digit double with a
    // three-digit exponent, takes 24.
    auto put = [&out](std::string_view s) {
        for (char c : s) out.chars[out.size++] = c;
    };
    if (std::isnan(value)) {
        put("NaN");
        return out;
    }
    if (std::isinf(value)) {
        put(value > 0 ? "Infinity" : "-Infinity");
        return out;
    }
    char sci[48];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const std::string_view text(sci, static_cast<std::size_t>(r.ptr - sci));
    const bool negative = text.front() == '-';
    const std::size_t ePos = text.find('e');
    char digits[24];
    int count = 0;
    for (char c : text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.') digits[count++] = c;
    int exponent = 0;
    // std::from_chars refuses a leading plus sign, so it is stepped over, while a minus is left
    // for it to read.
    std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    const std::string_view all(digits, static_cast<std::size_t>(count));
    // Places before the point; a zero is written plainly.
    const int point = all == "0" ? 1 : exponent + 1;

    if (negative) put("-");
    // 1e15 has point 16 and becomes 1E+15 as a double; 0.0001 has point -3 and stays plain, while
    // 0.00001 has -4 and becomes 1E-05.
    if (point > maxPlaces || point < -3) {
        put(all.substr(0, 1));
        if (count > 1) {
            put(".");
            put(all.substr(1));
        }
        put(exponent < 0 ? "E-" : "E+");
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) put("0");
        char exp[8];
        const auto e = std::to_chars(exp, exp + sizeof exp, magnitude);
        put(std::string_view(exp, static_cast<std::size_t>(e.ptr - exp)));
    } else if (point <= 0) {
        // For 0.05 the digits are "5" and point is -1, so one zero goes in between.
        put("0.");
        for (int i = point; i < 0; ++i) put("0");
        put(all);
    } else if (point >= count) {
        // For 1200 the digits are "12" and point is 4, so two zeros follow.
        put(all);
        for (int i = count; i < point; ++i) put("0");
    } else {
        put(all.substr(0, static_cast<std::size_t>(point)));
        put(".");
        put(all.substr(static_cast<std::size_t>(point)));
    }
    return out;
}

}  // namespace

std::string ExceptionText(const std::exception& e) {
    // typeid on the reference yields the thrown object's dynamic type, not std::exception.
    return Engine::TypeName(typeid(e)) + ": " + e.what();
}

std::string ExceptionText(const std::exception_ptr& e) {
    if (!e) return std::string();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ExceptionText(ex);
    } catch (...) {
        return "unknown exception";
    }
}

std::string TypeName(const std::type_info& type) { return Engine::TypeName(type); }

RealText FloatChars(double value) { return FormatReal(value, 15); }
// Formatted as a float, not widened: 0.1f gives 0.1, where the double of the same value would give
// 0.10000000149011612.
RealText FloatChars(float value) { return FormatReal(value, 7); }
std::string FloatText(double value) { return std::string(FloatChars(value).view()); }
std::string FloatText(float value) { return std::string(FloatChars(value).view()); }

}  // namespace VornSys::Base

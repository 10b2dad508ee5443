#include "bridge/ParamConvert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/AsciiCase.h"
#include "framework/TextForm.h"

namespace Corvalo {
namespace {

using VornSys::Tools::Json;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// An item's text form without a copy where it can: a text item's own characters, a number or
// boolean in a fixed buffer; only a nested item's JSON text is built.
class TextOf {
public:
    explicit TextOf(const ParamItem& item) {
        using Kind = ParamItem::Kind;
        switch (item.kind) {
            case Kind::Text:
                view_ = item.text;
                break;
            case Kind::Integer:
                view_ = Digits(item.integer);
                break;
            case Kind::Unsigned:
                view_ = Digits(item.unsignedInteger);
                break;
            case Kind::Real:
                number_ = VornSys::Base::FloatChars(item.real);
                view_ = number_.view();
                break;
            case Kind::Boolean:
                view_ = item.boolean ? "True" : "False";
                break;
            case Kind::Null:
                break;
            case Kind::Nested:
                json_ = item.nested ? item.nested->dump() : std::string();
                view_ = json_;
                break;
        }
    }
    TextOf(const TextOf&) = delete;
    TextOf& operator=(const TextOf&) = delete;

    std::string_view view() const { return view_; }

private:
    template <typename I>
    std::string_view Digits(I value) {
        const auto r = std::to_chars(number_.chars, number_.chars + sizeof number_.chars, value);
        return std::string_view(number_.chars, static_cast<std::size_t>(r.ptr - number_.chars));
    }

    VornSys::Base::RealText number_;
    std::string json_;
    std::string_view view_;
};

// The start of an item's text form, for error texts.
std::string Shown(const ParamItem& item) {
    const TextOf text(item);
    return std::string(text.view().substr(0, 64));
}

// Halves go to the even neighbour, whatever the floating-point rounding mode.
double RoundHalfEven(double d) {
    const double lower = std::floor(d);
    const double diff = d - lower;
    if (diff > 0.5) return lower + 1.0;
    if (diff < 0.5) return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace

ParamItem ParamItem::Of(const Json& item) {
    ParamItem out;
    switch (item.type()) {
        case Json::value_t::string:
            out.kind = Kind::Text;
            out.text = item.get_ref<const std::string&>();
            break;
        case Json::value_t::number_integer:
            out.kind = Kind::Integer;
            out.integer = item.get<std::int64_t>();
            break;
        case Json::value_t::number_unsigned:
            out.kind = Kind::Unsigned;
            out.unsignedInteger = item.get<std::uint64_t>();
            break;
        case Json::value_t::number_float:
            out.kind = Kind::Real;
            out.real = item.get<double>();
            break;
        case Json::value_t::boolean:
            out.kind = Kind::Boolean;
            out.boolean = item.get<bool>();
            break;
        case Json::value_t::null:
            break;
        default:
            out.kind = Kind::Nested;
            out.nested = &item;
            break;
    }
    return out;
}

bool operator==(const ParamItem& a, const ParamItem& b) {
    using Kind = ParamItem::Kind;
    auto integral = [](const ParamItem& i) { return i.kind == Kind::Integer || i.kind == Kind::Unsigned; };
    if (integral(a) && integral(b)) {
        if (a.kind == b.kind) return a.kind == Kind::Integer ? a.integer == b.integer : a.unsignedInteger == b.unsignedInteger;
        const ParamItem& s = a.kind == Kind::Integer ? a : b;
        const ParamItem& u = a.kind == Kind::Integer ? b : a;
        return std::cmp_equal(s.integer, u.unsignedInteger);
    }
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::Null:
            return true;
        case Kind::Boolean:
            return a.boolean == b.boolean;
        case Kind::Real:
            return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
        case Kind::Text:
            return a.text == b.text;
        case Kind::Nested:
            return a.nested && b.nested ? *a.nested == *b.nested : a.nested == b.nested;
        default:
            return false;
    }
}

std::string ParamConvert::Text(const ParamItem& item) { return std::string(TextOf(item).view()); }

bool ParamConvert::ParseInt(std::string_view text, std::int32_t& value) {
    value = 0;
    std::string_view s = Trim(text);
    // One optional sign; from_chars reads "-" but not "+".
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    const std::size_t digitsFrom = !s.empty() && s.front() == '-' ? 1 : 0;
    if (s.size() <= digitsFrom) return false;
    for (std::size_t i = digitsFrom; i < s.size(); ++i)
        if (!IsDigit(s[i])) return false;
    std::int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    value = v;
    return true;
}

bool ParamConvert::ParseFloat(std::string_view text, float& value) {
    value = 0;
    std::string_view s = Trim(text);
    // Rebuilt without sign "+" and grouping, so from_chars (locale-free) reads it; on the stack
    // unless the text is long.
    char stack[64];
    std::string heap;
    char* const begin = s.size() <= sizeof stack ? stack : (heap.resize(s.size()), heap.data());
    struct {
        char* end;
        void push_back(char c) { *end++ = c; }
    } clean{begin};
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') clean.push_back('-');
        ++i;
    }
    bool digits = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            clean.push_back(s[i]);
            digits = true;
        } else if (s[i] == ',' && digits) {
            continue;
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == '.') {
        clean.push_back('.');
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            clean.push_back(s[i]);
            digits = true;
        }
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean.push_back(s[i++]);
        bool expDigits = false;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            clean.push_back(s[i]);
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    if (i != s.size()) return false;
    float v = 0;
    auto r = std::from_chars(begin, clean.end, v);
    // Out of range (overflow or underflow) and anything not finite read as a failure.
    if (r.ec != std::errc() || r.ptr != clean.end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParamConvert::ParseBool(std::string_view text, bool& value) {
    value = false;
    std::string_view s = Trim(text);
    if (Engine::EqualsIgnoreCase(s, "true")) {
        value = true;
        return true;
    }
    return Engine::EqualsIgnoreCase(s, "false");
}

std::int32_t ParamConvert::ToInt(const ParamItem& item, bool* ok) {
    std::int32_t v = 0;
    const bool parsed = ParseInt(TextOf(item).view(), v);
    if (ok) *ok = parsed;
    return v;
}

float ParamConvert::ToFloat(const ParamItem& item, bool* ok) {
    // A real that a float holds exactly reads back from its text form as itself: that text lies
    // within half a double step of it, far inside half a float step. So the text is skipped.
    if (item.kind == ParamItem::Kind::Real && std::fabs(item.real) <= std::numeric_limits<float>::max() &&
        static_cast<double>(static_cast<float>(item.real)) == item.real) {
        if (ok) *ok = true;
        return static_cast<float>(item.real);
    }
    float v = 0;
    const bool parsed = ParseFloat(TextOf(item).view(), v);
    if (ok) *ok = parsed;
    return v;
}

bool ParamConvert::ToBool(const ParamItem& item, bool* ok) {
    bool v = false;
    const bool parsed = ParseBool(TextOf(item).view(), v);
    if (ok) *ok = parsed;
    return v;
}

std::int32_t ParamConvert::ToIntStrict(const ParamItem& item) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    using Kind = ParamItem::Kind;
    switch (item.kind) {
        case Kind::Null:
            return 0;
        case Kind::Boolean:
            return item.boolean ? 1 : 0;
        case Kind::Unsigned:
            if (!std::in_range<std::int32_t>(item.unsignedInteger))
                throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            return static_cast<std::int32_t>(item.unsignedInteger);
        case Kind::Integer:
            if (!std::in_range<std::int32_t>(item.integer))
                throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            return static_cast<std::int32_t>(item.integer);
        case Kind::Real: {
            const double d = item.real;
            const double r = std::isfinite(d) ? RoundHalfEven(d) : 0.0;
            // Checked as doubles before the cast, so no out-of-range value is ever cast.
            if (!std::isfinite(d) || r < static_cast<double>(lo) || r > static_cast<double>(hi))
                throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            return static_cast<std::int32_t>(r);
        }
        case Kind::Text: {
            std::int32_t v = 0;
            if (ParseInt(item.text, v)) return v;
            // Digits alone that did not fit are a range error, anything else a format error.
            std::string_view t = Trim(item.text);
            if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
            bool allDigits = !t.empty();
            for (char c : t) allDigits = allDigits && IsDigit(c);
            if (allDigits) throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            throw std::invalid_argument("text is not an integer: " + Shown(item));
        }
        case Kind::Nested:
            break;
    }
    throw std::invalid_argument("item cannot be converted to an integer: " + Shown(item));
}

bool ParamConvert::ToBoolStrict(const ParamItem& item) {
    using Kind = ParamItem::Kind;
    switch (item.kind) {
        case Kind::Null:
            return false;
        case Kind::Boolean:
            return item.boolean;
        case Kind::Unsigned:
            return item.unsignedInteger != 0;
        case Kind::Integer:
            return item.integer != 0;
        case Kind::Real:
            return item.real != 0.0;
        case Kind::Text: {
            bool v = false;
            if (ParseBool(item.text, v)) return v;
            throw std::invalid_argument("text is not a boolean: " + Shown(item));
        }
        case Kind::Nested:
            break;
    }
    throw std::invalid_argument("item cannot be converted to a boolean: " + Shown(item));
}

}  // namespace Corvalo

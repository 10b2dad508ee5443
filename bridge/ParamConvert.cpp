#include "bridge/ParamConvert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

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

bool EqualsIgnoreCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return true;
}

std::string Shown(const Json& item) {
    std::string text = ParamConvert::Text(item);
    if (text.size() > 64) text.resize(64);
    return text;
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

std::string ParamConvert::Text(const Json& item) {
    switch (item.type()) {
        case Json::value_t::string:
            return item.get_ref<const std::string&>();
        case Json::value_t::number_integer:
            return VornSys::Base::ToText(item.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return VornSys::Base::ToText(item.get<std::uint64_t>());
        case Json::value_t::number_float:
            return VornSys::Base::FloatText(item.get<double>());
        case Json::value_t::boolean:
            return item.get<bool>() ? "True" : "False";
        case Json::value_t::null:
            return std::string();
        default:
            return item.dump();
    }
}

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
    // Rebuilt without sign "+" and grouping, so from_chars (locale-free) reads it.
    std::string clean;
    clean.reserve(s.size());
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
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    // Out of range (overflow or underflow) and anything not finite read as a failure.
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParamConvert::ParseBool(std::string_view text, bool& value) {
    value = false;
    std::string_view s = Trim(text);
    if (EqualsIgnoreCase(s, "true")) {
        value = true;
        return true;
    }
    return EqualsIgnoreCase(s, "false");
}

std::int32_t ParamConvert::ToInt(const Json& item, bool* ok) {
    std::int32_t v = 0;
    const bool parsed = ParseInt(Text(item), v);
    if (ok) *ok = parsed;
    return v;
}

float ParamConvert::ToFloat(const Json& item, bool* ok) {
    float v = 0;
    const bool parsed = ParseFloat(Text(item), v);
    if (ok) *ok = parsed;
    return v;
}

bool ParamConvert::ToBool(const Json& item, bool* ok) {
    bool v = false;
    const bool parsed = ParseBool(Text(item), v);
    if (ok) *ok = parsed;
    return v;
}

std::int32_t ParamConvert::ToIntStrict(const Json& item) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    switch (item.type()) {
        case Json::value_t::null:
            return 0;
        case Json::value_t::boolean:
            return item.get<bool>() ? 1 : 0;
        case Json::value_t::number_unsigned: {
            const auto v = item.get<std::uint64_t>();
            if (!std::in_range<std::int32_t>(v))
                throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            return static_cast<std::int32_t>(v);
        }
        case Json::value_t::number_integer: {
            const auto v = item.get<std::int64_t>();
            if (!std::in_range<std::int32_t>(v))
                throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            return static_cast<std::int32_t>(v);
        }
        case Json::value_t::number_float: {
            const double d = item.get<double>();
            const double r = std::isfinite(d) ? RoundHalfEven(d) : 0.0;
            // Checked as doubles before the cast, so no out-of-range value is ever cast.
            if (!std::isfinite(d) || r < static_cast<double>(lo) || r > static_cast<double>(hi))
                throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            return static_cast<std::int32_t>(r);
        }
        case Json::value_t::string: {
            const std::string_view s = item.get_ref<const std::string&>();
            std::int32_t v = 0;
            if (ParseInt(s, v)) return v;
            // Digits alone that did not fit are a range error, anything else a format error.
            std::string_view t = Trim(s);
            if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
            bool allDigits = !t.empty();
            for (char c : t) allDigits = allDigits && IsDigit(c);
            if (allDigits) throw std::out_of_range("value outside the 32-bit integer range: " + Shown(item));
            throw std::invalid_argument("text is not an integer: " + Shown(item));
        }
        default:
            throw std::invalid_argument("item cannot be converted to an integer: " + Shown(item));
    }
}

bool ParamConvert::ToBoolStrict(const Json& item) {
    switch (item.type()) {
        case Json::value_t::null:
            return false;
        case Json::value_t::boolean:
            return item.get<bool>();
        case Json::value_t::number_unsigned:
            return item.get<std::uint64_t>() != 0;
        case Json::value_t::number_integer:
            return item.get<std::int64_t>() != 0;
        case Json::value_t::number_float:
            return item.get<double>() != 0.0;
        case Json::value_t::string: {
            bool v = false;
            if (ParseBool(item.get_ref<const std::string&>(), v)) return v;
            throw std::invalid_argument("text is not a boolean: " + Shown(item));
        }
        default:
            throw std::invalid_argument("item cannot be converted to a boolean: " + Shown(item));
    }
}

}  // namespace Corvalo

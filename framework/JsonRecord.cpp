#include "framework/JsonRecord.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "framework/TextForm.h"

namespace VornSys::Tools {

JsonConvertError::JsonConvertError(const std::string& message, std::string path)
    : std::runtime_error(path.empty() ? message : message + " Path '" + path + "'."),
      message_(message),
      path_(std::move(path)) {}

JsonConverter::~JsonConverter() = default;

namespace JsonDetail {
namespace {

struct DepthExceeded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

std::string Describe(const Json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>();
    if (value.is_null()) return "{null}";
    if (value.is_object()) return "{object}";
    if (value.is_array()) return "{array}";
    return value.dump();
}

void Fail(const Json& value, const char* typeName) {
    throw JsonConvertError("Error converting value " + Describe(value) + " to type '" + typeName + "'.", "");
}

double FloatToJson(float value) {
    // The float's own shortest digits read back as a double, so 0.1f is written as 0.1.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

std::string NumberText(const Json& number) {
    if (number.is_number_float()) return VornSys::Base::FloatText(number.get<double>());
    return number.dump();
}

Json NumberFromText(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && text.front() == '+')) return nullptr;
    const char* end = digits.data() + digits.size();
    std::int64_t whole = 0;
    auto [wholeEnd, wholeError] = std::from_chars(digits.data(), end, whole);
    if (wholeError == std::errc() && wholeEnd == end) return whole;
    std::uint64_t large = 0;
    auto [largeEnd, largeError] = std::from_chars(digits.data(), end, large);
    if (largeError == std::errc() && largeEnd == end) return large;
    double real = 0;
    auto [realEnd, realError] = std::from_chars(digits.data(), end, real, std::chars_format::general);
    if (realError == std::errc() && realEnd == end && std::isfinite(real)) return real;
    return nullptr;
}

Json Parse(std::string_view text, int maxDepth) {
    // The nesting cap is checked by a scan ahead of the parse: the parser's callback form would cost
    // several allocations per text. Brackets inside strings do not count; malformed text is left to
    // the parser. The scan also finds the first NUL byte outside strings, where the parser ends its
    // input whatever the length it was given.
    int depth = 0;
    bool inString = false;
    std::size_t nul = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                throw DepthExceeded("JSON nesting deeper than " + std::to_string(maxDepth) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '\0' && nul == std::string_view::npos) {
            nul = i;
        }
    }
    Json value = Json::parse(text.begin(), text.end(), nullptr, true, false);
    // The parser took the text up to that byte as the whole input; the byte and what follows are
    // content after the value.
    if (nul != std::string_view::npos) {
        nlohmann::detail::position_t at;
        at.chars_read_total = nul + 1;
        for (std::size_t i = 0; i < nul; ++i) {
            if (text[i] == '\n') {
                ++at.lines_read;
                at.chars_read_current_line = 0;
            } else {
                ++at.chars_read_current_line;
            }
        }
        ++at.chars_read_current_line;
        throw Json::parse_error::create(101, at, "syntax error while parsing value - unexpected NUL byte; expected end of input",
                                        nullptr);
    }
    return value;
}

std::string Dump(const Json& value, bool indented) {
    return indented ? value.dump(2) : value.dump();
}

}  // namespace JsonDetail
}  // namespace VornSys::Tools

#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace Corvalo {

// One item of a decoded argument list, as a view: a text item's characters and a nested item's
// value belong to whoever decoded the list and stay valid until it decodes again.
struct VORN_SYS_API ParamItem {
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Real, Text, Nested };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0;
    std::string_view text;
    const VornSys::Tools::Json* nested = nullptr;  // an array or object

    // A view of a JSON value, which must outlive the item.
    static ParamItem Of(const VornSys::Tools::Json& item);

    // The same value as every conversion sees it: an integer whatever its signedness, a real
    // bit for bit, a nested value by JSON equality.
    friend VORN_SYS_API bool operator==(const ParamItem& a, const ParamItem& b);
};

// The six conversions of a host command's list items. Numbers use invariant rules ("." decimal
// point, "," grouping), whatever the locale. The lenient ones work on the item's text form and
// give 0 or false for what they cannot read (ok, when given, says whether the parse worked); the
// strict ones convert the item itself and throw (std::invalid_argument, std::out_of_range).
// None allocates for a number, a boolean or null.
class VORN_SYS_API ParamConvert {
public:
    ParamConvert() = delete;

    // Text: the string itself, integer digits, a real's general number form (7.0 gives "7"),
    // "True"/"False", "" for null, JSON text for an array or object.
    static std::string Text(const ParamItem& item);
    // s
    static std::string ToText(const ParamItem& item) { return Text(item); }
    // i: optional white space around, one optional sign, decimal digits, 32-bit range.
    static std::int32_t ToInt(const ParamItem& item, bool* ok = nullptr);
    // f: one optional sign, digits with "," grouping, "." fraction, exponent; finite 32-bit floats only.
    static float ToFloat(const ParamItem& item, bool* ok = nullptr);
    // b: "true" / "false" ignoring case and surrounding white space.
    static bool ToBool(const ParamItem& item, bool* ok = nullptr);
    // I: null 0, boolean 1/0, integer, real rounded half to even, integer text; 32-bit range.
    static std::int32_t ToIntStrict(const ParamItem& item);
    // B: null false, boolean, number not zero, "true"/"false" text as b.
    static bool ToBoolStrict(const ParamItem& item);

    // The same over a JSON value.
    static std::string Text(const VornSys::Tools::Json& item) { return Text(ParamItem::Of(item)); }
    static std::string ToText(const VornSys::Tools::Json& item) { return Text(ParamItem::Of(item)); }
    static std::int32_t ToInt(const VornSys::Tools::Json& item, bool* ok = nullptr) {
        return ToInt(ParamItem::Of(item), ok);
    }
    static float ToFloat(const VornSys::Tools::Json& item, bool* ok = nullptr) {
        return ToFloat(ParamItem::Of(item), ok);
    }
    static bool ToBool(const VornSys::Tools::Json& item, bool* ok = nullptr) { return ToBool(ParamItem::Of(item), ok); }
    static std::int32_t ToIntStrict(const VornSys::Tools::Json& item) { return ToIntStrict(ParamItem::Of(item)); }
    static bool ToBoolStrict(const VornSys::Tools::Json& item) { return ToBoolStrict(ParamItem::Of(item)); }

    // The text parsers underneath.
    static bool ParseInt(std::string_view text, std::int32_t& value);
    static bool ParseFloat(std::string_view text, float& value);
    static bool ParseBool(std::string_view text, bool& value);
};

}  // namespace Corvalo

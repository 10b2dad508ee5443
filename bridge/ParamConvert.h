#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace Corvalo {

// The six conversions of a host command's list items. Numbers use invariant rules ("." decimal
// point, "," grouping), whatever the locale. The lenient ones work on the item's text form and
// give 0 or false for what they cannot read (ok, when given, says whether the parse worked); the
// strict ones convert the item itself and throw (std::invalid_argument, std::out_of_range).
class VORN_SYS_API ParamConvert {
public:
    ParamConvert() = delete;

    // Text: the string itself, integer digits, a real's shortest digits (7.0 gives "7"),
    // "True"/"False", "" for null, JSON text for an array or object.
    static std::string Text(const VornSys::Tools::Json& item);
    // s
    static std::string ToText(const VornSys::Tools::Json& item) { return Text(item); }
    // i: optional white space around, optional sign, decimal digits, 32-bit range.
    static std::int32_t ToInt(const VornSys::Tools::Json& item, bool* ok = nullptr);
    // f: optional sign, digits with "," grouping, "." fraction, exponent; finite 32-bit floats only.
    static float ToFloat(const VornSys::Tools::Json& item, bool* ok = nullptr);
    // b: "true" / "false" ignoring case and surrounding white space.
    static bool ToBool(const VornSys::Tools::Json& item, bool* ok = nullptr);
    // I: null 0, boolean 1/0, integer, real rounded half to even, integer text; 32-bit range.
    static std::int32_t ToIntStrict(const VornSys::Tools::Json& item);
    // B: null false, boolean, number not zero, "true"/"false" text as b.
    static bool ToBoolStrict(const VornSys::Tools::Json& item);

    // The text parsers underneath.
    static bool ParseInt(std::string_view text, std::int32_t& value);
    static bool ParseFloat(std::string_view text, float& value);
    static bool ParseBool(std::string_view text, bool& value);
};

}  // namespace Corvalo

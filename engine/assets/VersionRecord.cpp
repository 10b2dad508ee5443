/*
 * Converts the version record between its struct and JSON text. Parse checks size, syntax, field
 * types and ranges in that order, and returns at the first failure, so a record comes back only
 * when every field has passed.
 */
#include "engine/assets/VersionRecord.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/assets/SafeName.h"

namespace Engine::Assets {

std::string PackageVersionRecord::ToJson() const {
    // An ordered_json writes keys in the order they are assigned, so the order of these lines is
    // the order in the text.
    nlohmann::ordered_json j;
    j["crc"] = crc;
    j["size"] = size;
    j["version"] = version;
    return j.dump();
}

Result<PackageVersionRecord> PackageVersionRecord::Parse(std::string_view text) {
    auto fail = [](const char* why) { return Failure{std::string("version record: ") + why}; };
    if (text.size() > kMaxTextSize) return fail("too large");
    // The parser ends its input at a NUL byte; JSON text never holds one, so none is read up to.
    if (text.find('\0') != std::string_view::npos) return fail("not a JSON object");
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line tests.
    auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    auto crc = j.find("crc");
    auto size = j.find("size");
    auto version = j.find("version");
    if (crc == j.end() || !crc->is_string()) return fail("no crc text");
    // A number with a fraction or exponent, such as 1234.0, is parsed as floating point and
    // refused here.
    if (size == j.end() || !size->is_number_integer()) return fail("no integer size");
    if (version == j.end() || !version->is_number_integer()) return fail("no integer version");
    PackageVersionRecord r;
    r.crc = crc->get<std::string>();
    if (!IsSafeVersion(r.crc)) return fail("unsafe crc text");
    // The parser holds non-negative integers as unsigned, so the upper bound is tested before the
    // cast: 9223372036854775808 would otherwise turn negative.
    if (size->is_number_unsigned()) {
        if (size->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return fail("size out of range");
        r.size = static_cast<int64_t>(size->get<uint64_t>());
    } else {
        r.size = size->get<int64_t>();
    }
    if (r.size < 0) return fail("negative size");
    // Held in 64 bits until both bounds are checked, so 4294967297 is refused instead of being cut
    // down to 1.
    int64_t v = 0;
    if (version->is_number_unsigned()) {
        if (version->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return fail("version out of range");
        v = static_cast<int64_t>(version->get<uint64_t>());
    } else {
        v = version->get<int64_t>();
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return fail("version out of range");
    r.version = static_cast<int32_t>(v);
    return r;
}

}  // namespace Engine::Assets

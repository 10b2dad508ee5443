/*
 * Formats byte counts and computes file checksums. FormatBytes picks a unit from the table,
 * divides, and leaves the rounding to TwoDecimals, which works on decimal digits rather than on
 * the binary value. Both ComputeCRC32 overloads end in the same Crc32Helper call, so a file and a
 * stream with the same bytes give the same result.
 */
#include "framework/Utility.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/Crc32Helper.h"

namespace Corvalo {

// Largest first, since FormatBytes takes the first unit that fits; the names below share the
// index.
const double Utility::byteUnits[4] = {1073741824.0, 1048576.0, 1024.0, 1.0};
const char* const Utility::byteUnitsNames[4] = {"GB", "MB", "KB", "B"};

namespace {

// "##.##" of a positive value: the value taken to 15 significant digits first, then rounded to
// two decimals half away from zero on those digits, so 1.005 gives 1.01 as people expect.
std::string TwoDecimals(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string text(buf, r.ptr);  // d.dddddddddddddde[+-]XX
    std::size_t e = text.find('e');
    int exp = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exp);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits.push_back(text[i]);
    // value = 0.digits * 10^(exp + 1); keep the digits up to the second decimal.
    int intDigits = exp + 1;
    // For 1.005 the digits are 1005 and zeros, intDigits is 1 and keep is 3: "100" is kept, the
    // next digit 5 rounds it up to "101", and the result is 1.01.
    int keep = intDigits + 2;
    // Below 0.001 even the first dropped digit is a zero, so nothing can round up.
    if (keep < 0) return "0";
    std::string kept = digits.substr(0, static_cast<std::size_t>(std::min<int>(keep, static_cast<int>(digits.size()))));
    while (static_cast<int>(kept.size()) < keep) kept.push_back('0');
    bool roundUp = static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        // The carry ran off the front: 999.999 keeps "99999", which turns to "00000", then
        // "100000" with four integer digits, giving 1000.
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++intDigits;
        }
    }
    std::string intPart, frac;
    if (intDigits > 0) {
        intPart = kept.substr(0, static_cast<std::size_t>(intDigits));
        frac = kept.substr(static_cast<std::size_t>(intDigits));
    } else {
        // Puts back the zeros after the point: 0.05 has intDigits -1 and kept "5", so frac is
        // "05".
        frac = std::string(static_cast<std::size_t>(-intDigits), '0') + kept;
        frac = frac.substr(0, 2);
    }
    std::size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string out = intPart.empty() && frac.empty() ? "0" : intPart;
    if (!frac.empty()) out += "." + frac;
    return out;
}

}  // namespace

std::string Utility::FormatBytes(std::int64_t bytes) {
    if (bytes <= 0) return "0 B";
    double count = static_cast<double>(bytes);
    for (int i = 0; i < 4; ++i) {
        // The unit is chosen before rounding, so 1048575 bytes stay in KB and show as "1024 KB".
        if (byteUnits[i] <= count)
            return TwoDecimals(count / byteUnits[i]) + " " + byteUnitsNames[i];
    }
    return "0 B";
}

std::uint32_t Utility::ComputeCRC32(std::istream& stream) { return VornSys::Tools::Crc32Helper::CalcHashUInt(stream); }

std::uint32_t Utility::ComputeCRC32(const std::string& fileName) {
    std::error_code ec;
    // The error code overload doesn't throw; a folder or a path whose status can't be read gives 0
    // as well.
    if (!std::filesystem::is_regular_file(fileName, ec)) return 0;
    // Binary mode keeps line ends untranslated, which would otherwise change the checksum on some
    // platforms.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + fileName);
    return VornSys::Tools::Crc32Helper::CalcHashUInt(in);
}

}  // namespace Corvalo

#pragma once
// Internal to the downloader: the Content-Range answer of a range request.
#include <cstdint>
#include <string_view>

namespace VornSys::Download::Detail {

// "bytes FIRST-LAST/TOTAL" with three decimal numbers, leading spaces and trailing blanks
// allowed; false for anything else (also "*" forms and negative or overflowing numbers).
bool ParseContentRange(std::string_view text, std::int64_t& first, std::int64_t& last, std::int64_t& total);

}  // namespace VornSys::Download::Detail

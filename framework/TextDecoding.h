#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Export.h"

namespace VornSys::Tools::TextDecoding {

// UTF-8 as it is, every invalid byte or sequence replaced by U+FFFD.
VORN_SYS_API std::string CleanUtf8(const std::uint8_t* p, std::size_t n);
// UTF-8 output from bytes with an optional byte-order mark (UTF-8, UTF-16 or UTF-32, either byte
// order); without one the bytes are read as UTF-8. Invalid input becomes U+FFFD.
VORN_SYS_API std::string DecodeText(const std::uint8_t* p, std::size_t n);
inline std::string DecodeText(const std::vector<std::uint8_t>& b) { return DecodeText(b.data(), b.size()); }

}  // namespace VornSys::Tools::TextDecoding

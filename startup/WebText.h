#pragma once
// Text helpers of the web helpers; internal to startup/.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"

namespace Corvalo::Network::Detail {

// Bytes as UTF-8 text: a UTF-8, UTF-16 or UTF-32 byte-order mark at the start names the encoding
// and is dropped; without one the bytes are UTF-8. Invalid sequences become U+FFFD.
VORN_SYS_API std::string DecodeBody(const std::vector<std::uint8_t>& bytes);

// The first `maxChars` characters (code points) of a text; invalid UTF-8 becomes U+FFFD first,
// so no character is ever split.
VORN_SYS_API std::string FirstChars(std::string_view text, std::size_t maxChars);

// A failure's full text: its type name and message.
std::string FailureText(std::exception_ptr failure);

// The GET's error text from a failure's full text: every transport-failure prefix removed, then
// cut to its first 90 characters.
VORN_SYS_API std::string ShortErrorText(std::string fullText);

}  // namespace Corvalo::Network::Detail

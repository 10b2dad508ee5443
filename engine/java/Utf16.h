#pragma once
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace Engine::Java {

// UTF-8 -> UTF-16 with surrogate pairs; each maximal invalid subsequence becomes one U+FFFD.
VORN_ENGINE_API std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 -> UTF-8; an unpaired surrogate becomes U+FFFD.
VORN_ENGINE_API std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace Engine::Java

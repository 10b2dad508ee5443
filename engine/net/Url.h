#pragma once
#include <string_view>

#include "engine/core/Export.h"

namespace Engine::Net {

enum class HttpScheme { None, Http, Https };

// The scheme of a url that begins with "http://" or "https://", in any case; None for any other
// beginning (leading spaces, "http:" without "//", another scheme). Only the prefix is read.
VORN_ENGINE_API HttpScheme HttpSchemeOf(std::string_view url);

// A url that begins with "http://" or "https://", in any case, and has something after it.
VORN_ENGINE_API bool IsHttpUrl(std::string_view url);

}  // namespace Engine::Net

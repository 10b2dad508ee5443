#pragma once
#include <cstddef>
#include <string_view>

#include "engine/core/Export.h"

namespace Engine::Assets {

// Names that end up in file paths. Every reader of outside input checks them, so a manifest or
// bundle can never name a file outside the folder it is meant for.
//
// Component: 1..kMaxComponentLength bytes of letters, digits, '.', '-', '_'; not "." or "..".
// Address:   1..kMaxAddressLength bytes, components as above separated by single '/', no leading
//            or trailing '/', so never absolute and never climbing.
// Package name and version: a component without '_' (the boot splits manifest names at '_').
// Tag: a component without '.' that is at most kMaxTagLength bytes.
inline constexpr size_t kMaxComponentLength = 128;
inline constexpr size_t kMaxAddressLength = 1024;
inline constexpr size_t kMaxTagLength = 64;

VORN_ENGINE_API bool IsSafeComponent(std::string_view name);
VORN_ENGINE_API bool IsSafeAddress(std::string_view address);
VORN_ENGINE_API bool IsSafePackageName(std::string_view name);
VORN_ENGINE_API bool IsSafeVersion(std::string_view version);
VORN_ENGINE_API bool IsSafeTag(std::string_view tag);

}  // namespace Engine::Assets

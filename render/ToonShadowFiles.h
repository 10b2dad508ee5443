#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A file name made from an asset's name (a texture, material or mesh name): any letters, spaces
// included, as long as it stays one path component: not empty, not "." or "..", no '/' or '\\',
// no control character (C0, DEL, C1), at most NAME_MAX bytes.
bool IsSafeFileName(std::string_view name);

// Writes bytes to a file of the data folder, created or truncated. The name must be one safe path
// component (std::invalid_argument otherwise, nothing written); an empty encoding or a failed
// open or write throws std::runtime_error.
void WriteDataFolderFile(const std::string& fileName, std::span<const std::uint8_t> bytes);

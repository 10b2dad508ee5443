#pragma once
#include <cstdint>
#include <span>
#include <string>

// Writes bytes to a file of the data folder, created or truncated. The name must be one safe path
// component (std::invalid_argument otherwise, nothing written); an empty encoding or a failed
// open or write throws std::runtime_error.
void WriteDataFolderFile(const std::string& fileName, std::span<const std::uint8_t> bytes);

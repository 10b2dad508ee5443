#pragma once
// Internal helpers of the downloader: files, url texts for logs.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/AsciiCase.h"

namespace VornSys::Download::Detail {

// The url without "user:password@", for log lines.
std::string SafeUrl(std::string_view url);
// The text with the url's credentials (if any) removed.
std::string Scrub(std::string text, std::string_view url);

using Engine::EqualsIgnoreCase;

// The files a job keeps beside its target NAME: NAME.tmp while it downloads and NAME.cache, its resume
// record; a record is written to its sibling NAME.cache.new first.
inline constexpr std::string_view kTempSuffix = ".tmp";
inline constexpr std::string_view kRecordSuffix = ".cache";
inline constexpr std::string_view kRecordSiblingSuffix = ".new";

// Writes the text to a sibling of `path`, syncs it and renames it over `path`; errors throw.
void WriteRecordFile(const std::string& path, std::string_view text);
// Syncs a file's data to disk; errors throw.
void SyncFile(const std::string& path);
// Syncs the folder that holds `path` (makes a rename durable); errors are ignored.
void SyncParentDir(const std::string& path);
// Creates or truncates the file and sets its length; errors throw.
void CreateSizedFile(const std::string& path, std::int64_t size);
// Length of a regular file, or -1 when it is missing.
std::int64_t FileLength(const std::string& path);
bool Exists(const std::string& path);
// Bytes free to an unprivileged writer on the file system that would hold `path` (its nearest
// existing folder), or -1 when that cannot be told.
std::int64_t FreeSpace(const std::string& path);
// Nothing for an empty path or a missing file; a failure goes to the engine's error log.
void DeleteFileLogged(const std::string& path);
// Writes all bytes at the offset; errors throw.
void WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset);
// CRC-32 of `length` bytes of the file from `offset`; errors, and a file that ends first, throw.
std::uint32_t CrcOfRange(int fd, std::int64_t offset, std::int64_t length);
// The CRC-32 of A followed by B from those of A and of B (B of `lengthB` bytes).
std::uint32_t CrcCombine(std::uint32_t crcA, std::uint32_t crcB, std::int64_t lengthB);

}  // namespace VornSys::Download::Detail

#pragma once
// Internal to the downloader: the sizes and time-outs in force (the constants of
// VornDownloadConfig unless a test has replaced them through TestAccess.h).
#include <cstddef>
#include <cstdint>

namespace VornSys::Download::Detail {

std::int64_t PartSize();
int ReadWriteTimeOut();
int TimeOutWait();
// Writes the received bytes of a part at `offset` of the file; errors throw. The one place where
// a test can make such a write fail.
void WritePartBytes(int fd, const void* data, std::size_t size, std::int64_t offset);

}  // namespace VornSys::Download::Detail

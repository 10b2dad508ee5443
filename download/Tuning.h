#pragma once
// Internal to the downloader: the sizes and time-outs in force (the constants of
// VornDownloadConfig unless a test has replaced them through TestAccess.h).
#include <cstdint>

namespace VornSys::Download::Detail {

std::int64_t PartSize();
int ReadWriteTimeOut();
int TimeOutWait();

}  // namespace VornSys::Download::Detail

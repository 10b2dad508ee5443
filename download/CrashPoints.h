#pragma once
#include <cstdint>

#include "engine/core/Export.h"

namespace VornSys::Download {

// Named points in the downloader where a crash is most telling ("mid-record-write",
// "after-record-write", "after-part-finished", "after-final-rename", and "received" with the
// total bytes received). A tool that tests crash recovery installs a handler that ends the
// process there; without one the points cost a relaxed load.
using CrashHandler = void (*)(const char* point, std::int64_t value);
VORN_SYS_API void SetCrashHandler(CrashHandler handler);
VORN_SYS_API void CrashPoint(const char* point, std::int64_t value = 0);

}  // namespace VornSys::Download

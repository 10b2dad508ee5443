#pragma once
// Seams of the downloader for tests and for the test options of the tools: what the downloader
// otherwise takes from its constants and the machine. Not part of the downloader's interface.
#include <cstdint>
#include <functional>

#include "engine/core/Export.h"

namespace VornSys::Download::TestAccess {

// Cancels every job and returns every queue, counter and total of the manager to its start.
VORN_SYS_API void ResetDownloads();
// The millisecond clock of the byte counter and speed limiter; empty restores the steady clock.
VORN_SYS_API void SetLimiterClock(std::function<std::int64_t()> clock);
// Part size and the two time-outs of part requests (ms); 0 restores the constants.
VORN_SYS_API void SetPartSize(std::int64_t bytes);
VORN_SYS_API void SetReadWriteTimeOut(int ms);
VORN_SYS_API void SetTimeOutWait(int ms);
// Makes every write of received bytes that reaches `fromOffset` of a temporary file or beyond
// fail with `error` (an errno value), as a full disk would; error 0 ends the fault.
VORN_SYS_API void SetWriteFault(std::int64_t fromOffset, int error);

}  // namespace VornSys::Download::TestAccess

#include "download/Tuning.h"

#include <atomic>

#include "download/DownloadTypes.h"
#include "download/DownloadUtil.h"
#include "download/TestAccess.h"
#include "engine/core/Errno.h"

namespace VornSys::Download {
namespace {
// 0 keeps the constant.
std::atomic<std::int64_t> g_partSize{0};
std::atomic<int> g_readWriteTimeOut{0};
std::atomic<int> g_timeOutWait{0};
std::atomic<int> g_writeFault{0};
std::atomic<std::int64_t> g_writeFaultFrom{0};

template <typename T>
T OrDefault(const std::atomic<T>& value, T constant) {
    const T v = value.load(std::memory_order_relaxed);
    return v > 0 ? v : constant;
}
}  // namespace

std::int64_t Detail::PartSize() { return OrDefault<std::int64_t>(g_partSize, VornDownloadConfig::PartSize); }
int Detail::ReadWriteTimeOut() { return OrDefault(g_readWriteTimeOut, VornDownloadConfig::ReadWriteTimeOut); }
int Detail::TimeOutWait() { return OrDefault(g_timeOutWait, VornDownloadConfig::TimeOutWait); }

void Detail::WritePartBytes(int fd, const void* data, std::size_t size, std::int64_t offset) {
    if (const int fault = g_writeFault.load(std::memory_order_acquire);
        fault != 0 && offset + static_cast<std::int64_t>(size) > g_writeFaultFrom.load(std::memory_order_relaxed))
        Engine::ThrowErrno(fault, "write");
    WriteAt(fd, data, size, offset);
}

void TestAccess::SetWriteFault(std::int64_t fromOffset, int error) {
    g_writeFaultFrom.store(fromOffset, std::memory_order_relaxed);
    g_writeFault.store(error, std::memory_order_release);
}

void TestAccess::SetPartSize(std::int64_t bytes) { g_partSize.store(bytes); }
void TestAccess::SetReadWriteTimeOut(int ms) { g_readWriteTimeOut.store(ms); }
void TestAccess::SetTimeOutWait(int ms) { g_timeOutWait.store(ms); }

}  // namespace VornSys::Download

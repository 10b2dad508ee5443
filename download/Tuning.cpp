#include "download/Tuning.h"

#include <atomic>

#include "download/DownloadTypes.h"
#include "download/TestAccess.h"

namespace VornSys::Download {
namespace {
// 0 keeps the constant.
std::atomic<std::int64_t> g_partSize{0};
std::atomic<int> g_readWriteTimeOut{0};
std::atomic<int> g_timeOutWait{0};

template <typename T>
T OrDefault(const std::atomic<T>& value, T constant) {
    const T v = value.load(std::memory_order_relaxed);
    return v > 0 ? v : constant;
}
}  // namespace

std::int64_t Detail::PartSize() { return OrDefault<std::int64_t>(g_partSize, VornDownloadConfig::PartSize); }
int Detail::ReadWriteTimeOut() { return OrDefault(g_readWriteTimeOut, VornDownloadConfig::ReadWriteTimeOut); }
int Detail::TimeOutWait() { return OrDefault(g_timeOutWait, VornDownloadConfig::TimeOutWait); }

void TestAccess::SetPartSize(std::int64_t bytes) { g_partSize.store(bytes); }
void TestAccess::SetReadWriteTimeOut(int ms) { g_readWriteTimeOut.store(ms); }
void TestAccess::SetTimeOutWait(int ms) { g_timeOutWait.store(ms); }

}  // namespace VornSys::Download

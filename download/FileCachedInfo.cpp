#include "download/FileCachedInfo.h"

#include "download/Annotated.h"
#include "framework/StreamTools.h"

namespace VornSys::Download {
namespace {
// The record lock: one for all records, taken after the job lock.
Detail::Mutex& RecordLock() {
    static Detail::Mutex m;
    return m;
}
}  // namespace

bool FileCachedInfo::UpdateProgress(int partNo, std::int64_t length) {
    std::size_t index = partNo < 0 ? 0 : static_cast<std::size_t>(partNo);
    if (index >= CachedPartInfo.size()) return false;
    Detail::LockGuard lock(RecordLock());
    PartCachedInfo& part = CachedPartInfo[index];
    part.Downloaded = length;
    std::int64_t sum = 0;
    for (const auto& p : CachedPartInfo) sum += p.Downloaded;
    Downloaded = sum;
    if (part.Downloaded != part.Length) return false;
    part.Finished = true;
    for (const auto& p : CachedPartInfo)
        if (!p.Finished) return false;
    Finished = true;
    return true;
}

void FileCachedInfo::MarkFinished(int partNo) {
    std::size_t index = partNo < 0 ? 0 : static_cast<std::size_t>(partNo);
    if (index >= CachedPartInfo.size()) return;
    Detail::LockGuard lock(RecordLock());
    CachedPartInfo[index].Finished = true;
}

std::string FileCachedInfo::ToText() const {
    Detail::LockGuard lock(RecordLock());
    return Tools::StreamTools::SerializeObject(*this);
}

bool FileCachedInfo::CanSplit(std::int64_t size, std::int64_t partSize) {
    if (size <= 0 || partSize <= 0) return false;
    const std::int64_t n = size / partSize + (size % partSize != 0 ? 1 : 0);
    return n <= MaxParts;
}

std::vector<PartCachedInfo> FileCachedInfo::Split(std::int64_t size, std::int64_t partSize) {
    std::vector<PartCachedInfo> parts;
    if (!CanSplit(size, partSize)) return parts;
    if (size < partSize) {
        parts.push_back(PartCachedInfo{-1, false, 0, size, 0});
        return parts;
    }
    std::int64_t n = size / partSize + (size % partSize != 0 ? 1 : 0);
    parts.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t start = i * partSize;
        std::int64_t length = (i == n - 1 && size % partSize != 0) ? size % partSize : partSize;
        parts.push_back(PartCachedInfo{static_cast<std::int32_t>(i), false, start, length, 0});
    }
    return parts;
}

FileCachedInfo FileCachedInfo::Create(const std::string& url, const std::string& crc, std::int64_t size,
                                      std::int64_t partSize) {
    FileCachedInfo info;
    if (!crc.empty()) info.Hash = crc;
    info.Url = url;
    info.CachedPartInfo = Split(size, partSize);
    return info;
}

bool FileCachedInfo::IsConsistent(std::int64_t size, std::int64_t partSize) const {
    auto expected = Split(size, partSize);
    if (expected.empty() || expected.size() != CachedPartInfo.size()) return false;
    std::int64_t sum = 0;
    bool all = true;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& p = CachedPartInfo[i];
        const auto& e = expected[i];
        if (p.PartNo != e.PartNo || p.Start != e.Start || p.Length != e.Length) return false;
        if (p.Finished ? p.Downloaded != p.Length : p.Downloaded != 0) return false;
        sum += p.Downloaded;
        all = all && p.Finished;
    }
    return sum == Downloaded && all == Finished;
}

}  // namespace VornSys::Download

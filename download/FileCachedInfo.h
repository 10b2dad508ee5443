#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace VornSys::Download {

// One part of a file in the resume record.
struct VORN_SYS_API PartCachedInfo {
    std::int32_t PartNo = 0;  // -1 for the single part of a file smaller than the part size
    bool Finished = false;
    std::int64_t Start = 0;
    std::int64_t Length = 0;
    std::int64_t Downloaded = 0;
    VORN_JSON_RECORD(PartCachedInfo, PartNo, Finished, Start, Length, Downloaded)
};

// The resume record kept beside a file's temporary as "{0}.cache".
struct VORN_SYS_API FileCachedInfo {
    std::optional<std::string> Hash;  // null when the request had no CRC text
    std::string Url;
    std::int64_t Downloaded = 0;
    bool Finished = false;
    std::vector<PartCachedInfo> CachedPartInfo;
    VORN_JSON_RECORD(FileCachedInfo, Hash, Url, Downloaded, Finished, CachedPartInfo)

    // Sets one part's received length (-1 is part 0). True when this update finished the file.
    bool UpdateProgress(int partNo, std::int64_t length);
    // Marks a part finished (-1 is part 0), under the record lock.
    void MarkFinished(int partNo);
    // The record's JSON text, taken under the record lock.
    std::string ToText() const;

    // The most parts a record holds: a record is rewritten whole after every part, and each
    // part is held in memory while the file transfers.
    static constexpr std::int64_t MaxParts = 65536;
    // Whether a file of `size` bytes splits into at most MaxParts parts of `partSize` bytes.
    static bool CanSplit(std::int64_t size, std::int64_t partSize);
    // The parts of a file of `size` bytes with parts of `partSize` bytes; empty when the sizes
    // are not positive or the split needs more than MaxParts parts.
    static std::vector<PartCachedInfo> Split(std::int64_t size, std::int64_t partSize);
    // A fresh record for a request.
    static FileCachedInfo Create(const std::string& url, const std::string& crc, std::int64_t size, std::int64_t partSize);
    // Whether the record describes a file of `size` bytes split exactly as Split does, with each
    // part either untouched or complete and the totals agreeing.
    bool IsConsistent(std::int64_t size, std::int64_t partSize) const;
};

}  // namespace VornSys::Download

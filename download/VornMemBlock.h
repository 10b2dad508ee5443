#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Export.h"

namespace VornSys::Download {

class VornDownload;
struct DownResFile;

// A process-wide pool of 4096-byte blocks for buffering received data, with byte counters that
// let a writer wait while too much memory is in use. A block handed out is the caller's until
// FreeBlock; the free list never holds more bytes than are in use, and Clear returns it whole.
class VORN_SYS_API VornMemBlock {
public:
    VornMemBlock* m_pNext = nullptr;
    std::vector<std::uint8_t> data;
    std::int64_t downloaded = 0;
    std::int64_t downSize = 0;
    DownResFile* resFile = nullptr;

    static VornMemBlock* AllockBlock(std::int64_t downloaded, std::int64_t downSize);
    // A block without a buffer is ignored.
    static void FreeBlock(VornMemBlock* block);
    // True when the bytes in use have reached maxSize.
    static bool WaitBlock(std::int32_t maxSize);
    // Releases the blocks of the free list; the counters stay.
    static void Clear();
    // Reverses a chain through m_pNext; returns the new head (null for an empty chain).
    static VornMemBlock* Reverse(VornMemBlock* block);

    static std::int32_t CurBlockMemSize();
    static std::int32_t UseBlockMemSize();
    // Bytes of the blocks in use and on the free list.
    static std::int32_t HeldBlockMemSize();

private:
    static constexpr int blockSize = 4096;
};

// Ties buffered data to a file position and a part transfer.
struct VORN_SYS_API DownResFile {
    std::int64_t offset = 0;
    int file = -1;  // descriptor of the file written
    bool isDownloadFinished = false;
    std::shared_ptr<VornDownload> download;
};

}  // namespace VornSys::Download

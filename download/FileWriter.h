#pragma once
// Internal to the downloader: the one thread that writes the received bytes of a job's parts.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "download/Annotated.h"

namespace VornSys::Download::Detail {

// A block of bytes to write at `position` of `fd`. Owned by its part; the writer touches it from
// Post until the part's Wait has returned.
struct WriteBlock {
    std::vector<std::uint8_t> data;
    std::size_t size = 0;
    int fd = -1;
    std::int64_t position = 0;

private:
    friend class FileWriter;
    bool pending = false;
    std::string error;
    std::condition_variable written;  // its part alone waits here
};

// One writer thread per job. Parts hand over filled blocks and read on while the block is
// written; with one writer per file the parts never queue on the file's own lock, which costs
// more CPU than the copy itself when several threads write one file. The mutex guards only the
// queue and the blocks' states and is never held across file I/O.
class FileWriter {
public:
    FileWriter();
    // Writes what was posted, then ends the thread.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Part thread: queues the block; one block is posted at most once until its Wait.
    void Post(WriteBlock& block) VORN_EXCLUDES(mutex_);
    // Part thread: waits until the block, if posted, is written; the failure's text, or empty.
    std::string Wait(WriteBlock& block) VORN_EXCLUDES(mutex_);

private:
    void Run() VORN_EXCLUDES(mutex_);

    Mutex mutex_;
    std::condition_variable work_;
    std::deque<WriteBlock*> queue_ VORN_GUARDED_BY(mutex_);
    bool stopping_ VORN_GUARDED_BY(mutex_) = false;
    std::thread thread_;
};

}  // namespace VornSys::Download::Detail

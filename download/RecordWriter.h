#pragma once
// Internal to the downloader: writes a job's resume record off the frame thread.
#include <condition_variable>
#include <deque>
#include <string>
#include <thread>

#include "download/Annotated.h"

namespace VornSys::Download::Detail {

// One writer thread per transfer. Post hands over a text of the record; the writer writes each
// in the order posted, first syncing the temporary file, then replacing the record, so a record
// never names bytes that are not on disk. Its mutex is a leaf lock, never held across file I/O
// or while another downloader lock is taken.
class RecordWriter {
public:
    RecordWriter() = default;
    ~RecordWriter() { Stop(); }
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Any thread. Starts the writer on first use.
    void Post(const std::string& tmpPath, const std::string& recordPath, std::string text) VORN_EXCLUDES(mutex_);
    // Waits until every posted text is on disk and ends the writer; safe to repeat.
    void Stop() VORN_EXCLUDES(mutex_);

private:
    void Run() VORN_EXCLUDES(mutex_);

    Mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> pending_ VORN_GUARDED_BY(mutex_);
    std::string tmpPath_ VORN_GUARDED_BY(mutex_);
    std::string recordPath_ VORN_GUARDED_BY(mutex_);
    bool stopping_ VORN_GUARDED_BY(mutex_) = false;
    std::thread thread_ VORN_GUARDED_BY(mutex_);
};

}  // namespace VornSys::Download::Detail

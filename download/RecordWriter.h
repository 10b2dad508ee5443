#pragma once
// Internal to the downloader: writes a job's resume record off the frame thread.
#include <condition_variable>
#include <mutex>
#include <deque>
#include <string>
#include <thread>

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
    void Post(const std::string& tmpPath, const std::string& recordPath, std::string text);
    // Waits until every posted text is on disk and ends the writer; safe to repeat.
    void Stop();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> pending_;
    std::string tmpPath_, recordPath_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace VornSys::Download::Detail

#include "download/RecordWriter.h"

#include <exception>

#include "download/DownloadUtil.h"
#include "engine/core/Log.h"

namespace VornSys::Download::Detail {

void RecordWriter::Post(const std::string& tmpPath, const std::string& recordPath, std::string text) {
    LockGuard lock(mutex_);
    tmpPath_ = tmpPath;
    recordPath_ = recordPath;
    pending_.push_back(std::move(text));
    if (!thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_one();
}

void RecordWriter::Stop() {
    std::thread t;
    {
        LockGuard lock(mutex_);
        stopping_ = true;
        t = std::move(thread_);
    }
    cv_.notify_one();
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

void RecordWriter::Run() {
    UniqueLock lock(mutex_);
    for (;;) {
        while (pending_.empty() && !stopping_) lock.Wait(cv_);
        if (pending_.empty()) return;  // stopping with nothing left to write
        std::string text = std::move(pending_.front());
        pending_.pop_front();
        const std::string tmp = tmpPath_, record = recordPath_;
        lock.Unlock();
        try {
            // The bytes reach the disk before a record says they are there.
            SyncFile(tmp);
            WriteRecordFile(record, text);
        } catch (const std::exception& e) {
            // The download goes on; only a resume after a crash loses the parts since the last record.
            Engine::Log::Error(std::string("Download record write failed: ") + e.what() + "  " + record);
        }
        lock.Lock();
    }
}

}  // namespace VornSys::Download::Detail

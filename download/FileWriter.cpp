#include "download/FileWriter.h"

#include <exception>

#include "download/Tuning.h"

namespace VornSys::Download::Detail {

FileWriter::FileWriter() : thread_([this] { Run(); }) {}

FileWriter::~FileWriter() {
    {
        LockGuard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void FileWriter::Post(WriteBlock& block) {
    {
        LockGuard lock(mutex_);
        block.pending = true;
        block.error.clear();
        queue_.push_back(&block);
    }
    work_.notify_one();
}

std::string FileWriter::Wait(WriteBlock& block) {
    UniqueLock lock(mutex_);
    while (block.pending) lock.Wait(block.written);
    return block.error;
}

void FileWriter::Run() {
    UniqueLock lock(mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) lock.Wait(work_);
        if (queue_.empty()) return;
        WriteBlock* block = queue_.front();
        queue_.pop_front();
        lock.Unlock();
        std::string error;
        try {
            WritePartBytes(block->fd, block->data.data(), block->size, block->position);
        } catch (const std::exception& e) {
            error = e.what()[0] ? e.what() : "write failed";
        }
        lock.Lock();
        block->error = std::move(error);
        block->pending = false;
        block->written.notify_one();  // under the lock: once it is released the part may be gone
    }
}

}  // namespace VornSys::Download::Detail

#include "download/FileWriter.h"

#include <exception>

#include "download/Tuning.h"

namespace VornSys::Download::Detail {

FileWriter::FileWriter() : thread_([this] { Run(); }) {}

FileWriter::~FileWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void FileWriter::Post(WriteBlock& block) {
    {
        std::lock_guard lock(mutex_);
        block.pending = true;
        block.error.clear();
        queue_.push_back(&block);
    }
    work_.notify_one();
}

std::string FileWriter::Wait(WriteBlock& block) {
    std::unique_lock lock(mutex_);
    block.written.wait(lock, [&] { return !block.pending; });
    return block.error;
}

void FileWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) return;
        WriteBlock* block = queue_.front();
        queue_.pop_front();
        lock.unlock();
        std::string error;
        try {
            WritePartBytes(block->fd, block->data.data(), block->size, block->position);
        } catch (const std::exception& e) {
            error = e.what()[0] ? e.what() : "write failed";
        }
        lock.lock();
        block->error = std::move(error);
        block->pending = false;
        block->written.notify_one();  // under the lock: once it is released the part may be gone
    }
}

}  // namespace VornSys::Download::Detail

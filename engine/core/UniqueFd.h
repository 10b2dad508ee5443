#pragma once
#include <unistd.h>

#include <cerrno>

namespace Engine {

// Owns a file descriptor and closes it once. Close() reports the result of close(2), which for a
// written file is where a late write error shows up; the destructor closes silently.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    // Returns false when close(2) failed (errno says why); an interrupted close still released
    // the descriptor, so EINTR counts as done.
    bool Close() {
        int f = release();
        if (f < 0) return true;
        return ::close(f) == 0 || errno == EINTR;
    }

private:
    int fd_ = -1;
};

}  // namespace Engine

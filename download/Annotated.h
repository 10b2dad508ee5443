#pragma once
// The downloader's lock rules, written so that clang checks them (-Wthread-safety): a mutex and
// its scoped locks that carry clang's thread-safety attributes, and the macros that place the
// rules on state and functions. On other compilers the macros are empty.
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define VORN_TSA(x) __attribute__((x))
#else
#define VORN_TSA(x)
#endif

#define VORN_CAPABILITY(x) VORN_TSA(capability(x))
#define VORN_SCOPED_CAPABILITY VORN_TSA(scoped_lockable)
#define VORN_GUARDED_BY(x) VORN_TSA(guarded_by(x))
#define VORN_REQUIRES(...) VORN_TSA(requires_capability(__VA_ARGS__))
#define VORN_ACQUIRE(...) VORN_TSA(acquire_capability(__VA_ARGS__))
#define VORN_RELEASE(...) VORN_TSA(release_capability(__VA_ARGS__))
#define VORN_EXCLUDES(...) VORN_TSA(locks_excluded(__VA_ARGS__))

namespace VornSys::Download::Detail {

class VORN_CAPABILITY("mutex") Mutex {
public:
    void lock() VORN_ACQUIRE() { m_.lock(); }
    void unlock() VORN_RELEASE() { m_.unlock(); }

private:
    friend class UniqueLock;
    std::mutex m_;
};

// Holds the mutex for its scope.
class VORN_SCOPED_CAPABILITY LockGuard {
public:
    explicit LockGuard(Mutex& m) VORN_ACQUIRE(m) : m_(m) { m_.lock(); }
    ~LockGuard() VORN_RELEASE() { m_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Mutex& m_;
};

// Holds the mutex for its scope, except between Unlock and Lock; Wait releases it while it waits
// and holds it again on return.
class VORN_SCOPED_CAPABILITY UniqueLock {
public:
    explicit UniqueLock(Mutex& m) VORN_ACQUIRE(m) : lock_(m.m_) {}
    ~UniqueLock() VORN_RELEASE() {}
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;

    void Lock() VORN_ACQUIRE() { lock_.lock(); }
    void Unlock() VORN_RELEASE() { lock_.unlock(); }
    void Wait(std::condition_variable& cv) { cv.wait(lock_); }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace VornSys::Download::Detail

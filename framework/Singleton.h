#pragma once
#include <atomic>
#include <mutex>

#include "engine/core/Export.h"

namespace VornSys::Base {

// Lazily created shared instance of a plain class T (public parameterless constructor), from
// any thread. Readers that find it skip the lock (acquire load); creation happens once under the
// lock and is published with a release store. A constructor that throws leaves no instance: the
// exception reaches the caller and the next call tries again. The instance lives until exit.
template <typename T>
class VORN_SYS_API Singleton {
public:
    static T& Instance() {
        if (T* p = _instance.load(std::memory_order_acquire)) return *p;
        std::lock_guard<std::mutex> lock(_lock);
        T* p = _instance.load(std::memory_order_relaxed);
        if (!p) {
            p = new T();
            _instance.store(p, std::memory_order_release);
        }
        return *p;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static inline std::atomic<T*> _instance{nullptr};
    static inline std::mutex _lock;
};

}  // namespace VornSys::Base

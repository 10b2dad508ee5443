#include <mutex>

#include "engine/core/ExceptionMessage.h"
#include "engine/core/Log.h"
#include "engine/tasks/Task.h"

namespace Engine {
namespace {
std::mutex& HandlerMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
Tasks::ExceptionHandler& Handler() {
    static auto* h = new Tasks::ExceptionHandler;
    return *h;
}
}  // namespace

Tasks::ExceptionHandler Tasks::SetUnobservedExceptionHandler(ExceptionHandler handler) {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    ExceptionHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void Tasks::ReportUnobserved(std::exception_ptr e) noexcept {
    try {
        ExceptionHandler h;
        {
            std::lock_guard<std::mutex> lock(HandlerMutex());
            h = Handler();
        }
        if (h) {
            h(e);
            return;
        }
        Log::Error("Unobserved task exception: " + ExceptionMessage(e));
    } catch (...) {
        // A handler that throws must not take the frame loop down.
    }
}

}  // namespace Engine

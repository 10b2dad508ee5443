#pragma once
#include <cstddef>
#include <string_view>

#include "engine/core/Export.h"

namespace Engine {

// Calls from the host to a named object's method. Post is thread-safe and never waits for the
// main thread; delivery runs on the main thread at the start of the next frame, in arrival order,
// to the first object active in the hierarchy with that name, through the host methods its
// components registered (Component::RegisterHostMethod; the first component that has the method).
// An unknown object or method costs one error log line and the message is dropped; an exception a
// method lets through is logged. Focus changes share the queue, so their order is kept too.
class VORN_ENGINE_API HostMessages {
public:
    static void Post(std::string_view object, std::string_view method, std::string_view text);
    // A command without argument.
    static void Post(std::string_view object, std::string_view method);
    static void PostFocus(bool hasFocus);
    static std::size_t Pending();

    // Main thread (the frame loop calls it).
    static void Deliver();
    static void Clear();
};

}  // namespace Engine

extern "C" {
// For a host or JNI glue: text may be null (a command without argument). Never throws.
VORN_ENGINE_API void vorn_host_post(const char* object, const char* method, const char* text);
VORN_ENGINE_API void vorn_host_focus(int hasFocus);
}

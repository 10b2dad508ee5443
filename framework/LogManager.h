#pragma once
#include <concepts>
#include <string>
#include <type_traits>

#include "engine/core/Export.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "framework/TextForm.h"

namespace VornSys::Base {

// An engine object a message is attached to: any object derived from Engine::Object, by
// reference or by pointer.
template <typename C>
concept LogContext =
    std::derived_from<std::remove_cvref_t<C>, Engine::Object> ||
    (std::is_pointer_v<std::remove_cvref_t<C>> &&
     std::derived_from<std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<C>>>, Engine::Object>);

// The system's logging entry point. Only the error level produces output: LogError with parts
// (or one message) writes one entry to the engine's error log; every other method takes its
// arguments and writes nothing. The silent methods are empty inline templates, so a call costs
// no more than building its arguments.
class VORN_SYS_API LogManager {
public:
    LogManager() = default;

    // Log(message), Log(message, context), Log(parts...)
    template <typename... A> static void Log(const A&...) {}
    // LogFormat(format, parts...), (context, format, parts...), (level, options, context, format, parts...)
    template <typename... A> static void LogFormat(const A&...) {}
    template <typename... A> static void LogWarning(const A&...) {}
    template <typename... A> static void LogWarningFormat(const A&...) {}
    template <typename... A> static void LogErrorFormat(const A&...) {}
    // LogException(exception), LogException(exception, context)
    template <typename... A> static void LogException(const A&...) {}
    template <typename... A> static void LogAssertion(const A&...) {}
    template <typename... A> static void LogAssertionFormat(const A&...) {}

    // A message attached to a context writes nothing.
    template <typename M, LogContext C>
    static void LogError(const M&, const C&) {}

    // The text forms of the parts joined with no separator, written as one error entry.
    // A null C string counts as empty text. With no part at all nothing is written: an empty
    // error entry would say nothing.
    template <typename... Parts>
    static void LogError(const Parts&... parts) {
        if constexpr (sizeof...(Parts) == 0) {
            return;
        } else {
            std::string text;
            (AppendText(text, parts), ...);
            Engine::Log::Error(text);
        }
    }
};

}  // namespace VornSys::Base

#pragma once
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/Export.h"

namespace Engine::Java {

// A Java exception thrown across the interop, carried into C++.
class VORN_ENGINE_API JavaException : public std::runtime_error {
public:
    JavaException(std::string javaClass, std::optional<std::string> message);

    // Dotted class name of the Java exception, e.g. "java.lang.IllegalStateException".
    const std::string& JavaClass() const noexcept { return javaClass_; }
    // Its getMessage(); empty when Java gave null (see HasMessage).
    const std::string& Message() const noexcept { return message_; }
    bool HasMessage() const noexcept { return hasMessage_; }

private:
    std::string javaClass_;
    std::string message_;
    bool hasMessage_;
};

}  // namespace Engine::Java

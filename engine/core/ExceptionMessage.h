#pragma once
#include <exception>
#include <string>

#include "engine/core/Export.h"

namespace Engine {

// The message of a caught exception for a log line: what() of a std::exception, otherwise
// "unknown exception"; empty for a null pointer.
VORN_ENGINE_API std::string ExceptionMessage(const std::exception_ptr& e);

}  // namespace Engine

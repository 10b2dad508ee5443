#pragma once
#include <string>
#include <system_error>

namespace Engine {

// Throws std::system_error for the error number `err` (an errno value) with `what` as its text.
[[noreturn]] inline void ThrowErrno(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

}  // namespace Engine

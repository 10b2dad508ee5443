#pragma once
#include <stdexcept>
#include <string>

#include "engine/core/Export.h"

namespace Engine {

// Thrown where a missing or destroyed object is used: a checked failure instead of a crash.
class VORN_ENGINE_API NullReference : public std::runtime_error {
public:
    explicit NullReference(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace Engine

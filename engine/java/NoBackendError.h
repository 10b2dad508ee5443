#pragma once
#include <stdexcept>

#include "engine/core/Export.h"

namespace Engine::Java {

// What every Java call throws while no backend is set (on any machine without a Java host).
class VORN_ENGINE_API NoBackendError : public std::logic_error {
public:
    NoBackendError();
};

}  // namespace Engine::Java

#pragma once
// The readable (demangled) name of a type, for log lines and error texts.
#include <string>
#include <typeinfo>

#include "engine/core/Export.h"

namespace Engine {

// "Ns::Type"; the compiler's own name where it cannot be demangled.
VORN_ENGINE_API std::string TypeName(const std::type_info& type);

}  // namespace Engine

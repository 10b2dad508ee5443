#pragma once
#include <cstdint>
#include <span>

#include "engine/core/Export.h"

namespace Engine::Modules {

// Where a module's plain image is written, piece by piece, before it is mapped.
class VORN_ENGINE_API ModuleImageSink {
public:
    virtual ~ModuleImageSink();
    // Appends bytes to the image; false when they could not be stored.
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
};

}  // namespace Engine::Modules

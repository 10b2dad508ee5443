#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Export.h"

namespace Engine {

// Root of everything that lives in a scene (game objects and components).
// A context that a log message may be attached to.
class VORN_ENGINE_API Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the run of the process, never reused; 0 is never an id.
    std::uint64_t InstanceId() const { return id_; }

    virtual std::string GetName() const = 0;

private:
    std::uint64_t id_;
};

}  // namespace Engine

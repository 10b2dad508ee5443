#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Export.h"

namespace Engine {

// Root of everything that lives in a scene (game objects and components).
// A context that a log message may be attached to. Every live object is in a registry by id,
// so that weak handles (Handle<T>) read null once the object is gone.
class VORN_ENGINE_API Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the run of the process, never reused; 0 is never an id.
    std::uint64_t InstanceId() const { return id_; }

    virtual std::string GetName() const = 0;

    // True from the call to Destroy until the object is actually removed at the end of the frame.
    bool IsDestroying() const { return destroying_; }

    // The live object with this id, or null. Any thread.
    static Object* FindLive(std::uint64_t id);

protected:
    void MarkDestroying() { destroying_ = true; }

private:
    std::uint64_t id_;
    bool destroying_ = false;
};

}  // namespace Engine

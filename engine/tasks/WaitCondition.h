#pragma once
#include "engine/core/Export.h"

namespace Engine {

// Something a routine or task can wait on: asked once per frame, from the frame after the wait
// began, whether to keep waiting (in the Routines phase, on the main thread).
class VORN_ENGINE_API WaitCondition {
public:
    virtual ~WaitCondition();
    virtual bool KeepWaiting() = 0;
};

}  // namespace Engine

#pragma once
#include "engine/core/Export.h"

namespace Engine {

// The application as a whole. Quit asks the program that runs the frame loop to stop after the
// current frame; the loop's owner polls QuitRequested. Main thread.
class VORN_ENGINE_API Application {
public:
    static void Quit();
    static bool QuitRequested();
    // Runtime::Reset clears the request too.
    static void ClearQuitRequest();
};

}  // namespace Engine

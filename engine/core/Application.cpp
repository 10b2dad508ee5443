/*
 * Keeps the quit request in one process-wide atomic flag.
 */
#include "engine/core/Application.h"

#include <atomic>

#include "engine/core/Runtime.h"

namespace Engine {

namespace {
std::atomic<bool> g_quit{false};
}

void Application::Quit() {
    // The static's initialiser registers the hook on the first Quit only, however often Quit is
    // called.
    static const bool hooked = (Runtime::AddResetHook([] { ClearQuitRequest(); }), true);
    (void)hooked;
    g_quit = true;
}

bool Application::QuitRequested() { return g_quit; }

void Application::ClearQuitRequest() { g_quit = false; }

}  // namespace Engine

// Host command arguments as the host sends them: every command of the bridge gets the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/Bridge.h"
#include "engine/core/HostMessages.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        Engine::SceneManager::RegisterScene("Fuzz", [](Engine::Scene&) {});
        Engine::SceneManager::LoadScene("Fuzz");
        Corvalo::NativeBridge::Instance();
        Engine::Runtime::Tick();
        return true;
    }();
    (void)ready;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string object = Corvalo::NativeBridge::ObjectName();
    for (const auto& command : Corvalo::NativeBridge::CommandNames())
        Engine::HostMessages::Post(object, command, text);
    Engine::Runtime::Tick();
    return 0;
}

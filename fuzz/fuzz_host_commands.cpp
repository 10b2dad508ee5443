// Host command arguments as the host sends them: every command of the bridge gets the same text.
// The in-place decoder must also agree with the full JSON record reader on every text it takes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/Bridge.h"
#include "bridge/ParamDecoder.h"
#include "engine/core/HostMessages.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "framework/StreamTools.h"

namespace {

void CheckInPlaceDecoding(std::string_view text) {
    static Corvalo::ParamDecoder decoder;
    if (!decoder.DecodeInPlace(text)) return;
    const auto full = VornSys::Tools::StreamTools::DeserializeObject<Corvalo::NativeMethodParams>(text);
    if (!full || full->Params.has_value() != decoder.HasList()) __builtin_trap();
    if (!decoder.HasList()) return;
    if (full->Params->size() != decoder.Items().size()) __builtin_trap();
    for (std::size_t i = 0; i < decoder.Items().size(); ++i)
        if (!(decoder.Items()[i] == Corvalo::ParamItem::Of((*full->Params)[i]))) __builtin_trap();
}

}  // namespace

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
    CheckInPlaceDecoding(text);
    const std::string object = Corvalo::NativeBridge::ObjectName();
    for (const auto& command : Corvalo::NativeBridge::CommandNames())
        Engine::HostMessages::Post(object, command, text);
    Engine::Runtime::Tick();
    return 0;
}

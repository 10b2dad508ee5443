// The start configuration asset as a package delivers it: an asset record read into the boot's
// configuration.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/AssetObjects.h"
#include "engine/assets/SceneDescription.h"
#include "framework/StreamTools.h"
#include "fuzz/QuietLog.h"
#include "startup/AppInitDataConfigs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietEngineLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = Engine::Assets::AssetRecord::Parse(text);
    if (!record) return 0;
    Engine::Assets::DataAsset asset(Corvalo::AppInitDataConfigs::kAddress, record->type, record->fields);
    auto config = Corvalo::AppInitDataConfigs::From(asset);
    if (config) {
        // Whatever was accepted must write and read back the same.
        std::string again = VornSys::Tools::StreamTools::SerializeObject(*config);
        auto back = VornSys::Tools::StreamTools::DeserializeObject<Corvalo::AppInitDataConfigs>(again);
        if (!back || back->StartSceneAddress != config->StartSceneAddress || back->AotDllList != config->AotDllList)
            __builtin_trap();
    }
    return 0;
}

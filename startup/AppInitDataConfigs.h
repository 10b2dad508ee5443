#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace Engine::Assets {
class DataAsset;
}

namespace Corvalo {

// The start configuration asset of a package ("_DataConfigs/AppInitDataConfigs.asset"): the scene
// loaded after the modules, and the metadata images loaded before them, in order.
struct VORN_SYS_API AppInitDataConfigs {
    static constexpr const char* kAddress = "_DataConfigs/AppInitDataConfigs.asset";

    std::string StartSceneAddress;
    std::vector<std::string> AotDllList;
    VORN_JSON_RECORD(AppInitDataConfigs, StartSceneAddress, AotDllList)

    // Nullopt when the asset is not such a record.
    static std::optional<AppInitDataConfigs> From(const Engine::Assets::DataAsset& asset);
};

}  // namespace Corvalo

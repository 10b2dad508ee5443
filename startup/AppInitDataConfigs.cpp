#include "startup/AppInitDataConfigs.h"

#include "engine/assets/AssetObjects.h"
#include "framework/StreamTools.h"

namespace Corvalo {

std::optional<AppInitDataConfigs> AppInitDataConfigs::From(const Engine::Assets::DataAsset& asset) {
    if (asset.type() != "AppInitDataConfigs") return std::nullopt;
    return VornSys::Tools::StreamTools::DeserializeObject<AppInitDataConfigs>(asset.fields().dump(),
                                                                              VornSys::Tools::JsonSettings{});
}

}  // namespace Corvalo

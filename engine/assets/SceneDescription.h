#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

// A scene stored in a bundle, as JSON:
//   {"objects":[{"name":"Root","tag":"Untagged","active":true,"parent":-1,
//                "components":[{"type":"StageLogic","fields":{...}}]}, ...]}
// `parent` is -1 or the index of an earlier object, so the objects form a forest in creation
// order. A component's `type` is the name it is registered under; `fields` is a JSON object.
struct SceneComponentDescription {
    std::string type;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    bool operator==(const SceneComponentDescription&) const = default;
};

struct SceneObjectDescription {
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    int32_t parent = -1;
    std::vector<SceneComponentDescription> components;
    bool operator==(const SceneObjectDescription&) const = default;
};

struct VORN_ENGINE_API SceneDescription {
    static constexpr size_t kMaxObjects = 1u << 16;
    static constexpr size_t kMaxTextSize = 16u << 20;

    std::vector<SceneObjectDescription> objects;

    std::string ToJson() const;
    // A failure with the reason for text that is not such a scene.
    static Result<SceneDescription> Parse(std::string_view text);
    bool operator==(const SceneDescription&) const = default;
};

// A data asset stored in a bundle, as JSON: {"type":"<record type name>","fields":{...}}.
struct VORN_ENGINE_API AssetRecord {
    static constexpr size_t kMaxTextSize = 16u << 20;

    std::string type;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();

    std::string ToJson() const;
    // A failure with the reason for text that is not such a record.
    static Result<AssetRecord> Parse(std::string_view text);
    bool operator==(const AssetRecord&) const = default;
};

}  // namespace Engine::Assets

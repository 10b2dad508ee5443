#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Export.h"
#include "engine/core/Object.h"

namespace Engine {
class GameObject;
}

namespace Engine::Assets {

// Raw bytes of a package file (a "text asset": its bytes or its text are used).
class VORN_ENGINE_API TextAsset final : public Object {
public:
    TextAsset(std::string name, std::vector<uint8_t> bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
    ~TextAsset() override;
    std::string GetName() const override { return name_; }
    std::span<const uint8_t> bytes() const { return bytes_; }
    std::string text() const { return {bytes_.begin(), bytes_.end()}; }
    // Overwrites the bytes with zeros (module and metadata images are wiped after use).
    void Wipe();

private:
    std::string name_;
    std::vector<uint8_t> bytes_;
};

// A data asset: a record type name and its fields.
class VORN_ENGINE_API DataAsset final : public Object {
public:
    DataAsset(std::string name, std::string type, nlohmann::ordered_json fields)
        : name_(std::move(name)), type_(std::move(type)), fields_(std::move(fields)) {}
    std::string GetName() const override { return name_; }
    const std::string& type() const { return type_; }
    const nlohmann::ordered_json& fields() const { return fields_; }

private:
    std::string name_;
    std::string type_;
    nlohmann::ordered_json fields_;
};

// A component that takes the `fields` of its scene or template description. It gets them after
// it was added (after its Awake) and before the object is activated.
class VORN_ENGINE_API SerializedFields {
public:
    virtual ~SerializedFields();
    virtual void ApplyFields(const nlohmann::ordered_json& fields) = 0;
};

// Destroys a loaded asset object: a template object through the engine's deferred Destroy; a
// text or data asset is freed when the last handle of its load is released, so nothing is done.
VORN_ENGINE_API void DestroyAsset(Object* asset);

}  // namespace Engine::Assets

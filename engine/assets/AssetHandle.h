#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/AsyncOperation.h"
#include "engine/core/Export.h"
#include "engine/core/Object.h"

namespace Engine::Assets {

namespace Detail {
class LoadOperation;
}

// The handle of one asset, raw-file or scene load. Copies share the load; Release gives it back
// once (further calls do nothing). A loaded asset object is shared by every load of its address
// in the package and is destroyed when the last of those loads is released.
class VORN_ENGINE_API AssetHandle {
public:
    AssetHandle() = default;
    explicit AssetHandle(std::shared_ptr<Detail::LoadOperation> op) : op_(std::move(op)) {}

    bool IsValid() const;  // made by a load and not released
    bool IsDone() const;
    OperationStatus Status() const;
    std::string LastError() const;
    float Progress() const;

    // The loaded object (a TextAsset, DataAsset or template GameObject), or null.
    Object* AssetObject() const;
    template <typename T>
    T* GetAssetObject() const {
        return dynamic_cast<T*>(AssetObject());
    }
    // Raw-file loads (and text assets): the file's bytes; empty otherwise.
    std::span<const uint8_t> GetRawFileData() const;
    std::string GetRawFileText() const;
    // Scene loads: the registered scene name once loaded, else empty.
    std::string SceneName() const;

    // Something to wait on (co_yield / WaitFor); null for an empty handle.
    std::shared_ptr<AsyncOperation> Operation() const;
    void AddCompleted(AsyncOperation::Callback callback) const;

    void Release();

private:
    std::shared_ptr<Detail::LoadOperation> op_;
};

}  // namespace Engine::Assets

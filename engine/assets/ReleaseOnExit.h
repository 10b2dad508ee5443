#pragma once
#include "engine/assets/AssetHandle.h"
#include "engine/core/Export.h"

namespace Engine::Assets {

// Releases an asset handle when the scope is left, however it is left. With Bytes::Wipe the
// raw-file bytes the handle holds are overwritten with zeros first (module and metadata images).
class VORN_ENGINE_API ReleaseOnExit {
public:
    enum class Bytes { Keep, Wipe };
    explicit ReleaseOnExit(AssetHandle& handle, Bytes bytes = Bytes::Keep) : handle_(handle), bytes_(bytes) {}
    ~ReleaseOnExit();
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    AssetHandle& handle_;
    Bytes bytes_;
};

}  // namespace Engine::Assets

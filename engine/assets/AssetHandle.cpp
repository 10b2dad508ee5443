#include "engine/assets/AssetHandle.h"

#include "engine/assets/AssetObjects.h"
#include "engine/assets/PackageInternal.h"
#include "engine/assets/ReleaseOnExit.h"

namespace Engine::Assets {

bool AssetHandle::IsValid() const { return op_ && !op_->released; }
bool AssetHandle::IsDone() const { return op_ && op_->IsDone(); }
OperationStatus AssetHandle::Status() const { return op_ ? op_->Status() : OperationStatus::None; }
std::string AssetHandle::LastError() const { return op_ ? op_->Error() : std::string("invalid handle"); }
float AssetHandle::Progress() const { return op_ ? op_->Progress() : 0.0f; }

Object* AssetHandle::AssetObject() const {
    if (!IsValid() || !op_->result) return nullptr;
    return op_->result->Get();
}

std::span<const uint8_t> AssetHandle::GetRawFileData() const {
    if (auto* t = GetAssetObject<TextAsset>()) return t->bytes();
    return {};
}

std::string AssetHandle::GetRawFileText() const {
    if (auto* t = GetAssetObject<TextAsset>()) return t->text();
    return {};
}

std::string AssetHandle::SceneName() const {
    if (!IsValid() || !op_->result) return {};
    return op_->result->sceneName;
}

std::shared_ptr<AsyncOperation> AssetHandle::Operation() const { return op_; }

void AssetHandle::AddCompleted(AsyncOperation::Callback callback) const {
    if (op_) op_->AddCompleted(std::move(callback));
}

void AssetHandle::Release() {
    if (!op_ || op_->released) return;
    op_->released = true;
    op_->result.reset();
}

ReleaseOnExit::~ReleaseOnExit() {
    if (bytes_ == Bytes::Wipe) {
        if (auto* text = handle_.GetAssetObject<TextAsset>()) text->Wipe();
    }
    handle_.Release();
}

}  // namespace Engine::Assets

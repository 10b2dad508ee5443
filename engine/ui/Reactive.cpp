#include "engine/ui/Reactive.h"

#include "engine/core/GameObject.h"

namespace Engine::UI {

namespace {
// Holds an object's disposables and disposes them when the object (and so this component) is
// removed, whether or not the object was ever active.
class DisposeOnRemove final : public Component {
public:
    ~DisposeOnRemove() override { items.Dispose(); }
    std::unique_ptr<Component> Clone() const override { return nullptr; }
    CompositeDisposable items;
};
}  // namespace

Disposable AddTo(Disposable d, GameObject* object) {
    if (!object) return d;
    auto* holder = object->GetComponent<DisposeOnRemove>();
    if (!holder) holder = object->AddComponent<DisposeOnRemove>();
    holder->items.Add(d);
    return d;
}

}  // namespace Engine::UI

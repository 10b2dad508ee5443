/*
 * Keeps the selected category in a reactive property and lets the display follow from it. A button
 * click calls SwitchCategoryFilterTo, which only sets the property; the subscription made in Awake
 * then calls SwitchCategoryFilterUI to swap the sprites. Calling SwitchCategoryFilterUI directly
 * changes the pictures but not the selection.
 */
#include "stage/JuvoIndicatorController.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/NullReference.h"

using Engine::UI::Disposable;

namespace {

void LogUnexpected(JuvoIndicatorController::CategoryFilterType type) {
    Engine::Log::Error("unexpected category filter! " + std::to_string(static_cast<std::int32_t>(type)));
}

// Ends a click subscription; the button may be gone by then.
Disposable ClickSubscription(const Engine::Handle<Engine::UI::Button>& button, std::function<void()> onClick) {
    Engine::UI::Button* b = button.operator->();
    std::uint64_t id = b->onClick().AddListener(std::move(onClick));
    // Captures the handle and not the raw pointer b, so that get() can tell at disposal whether
    // there is still a button to remove the listener from.
    return Disposable([button, id] {
        if (auto* live = button.get()) live->onClick().RemoveListener(id);
    });
}

}  // namespace

void JuvoIndicatorController::SetSceneFields(const SceneFields& f) {
    _bodySelectingImage = f._bodySelectingImage;
    _clothSelectingImage = f._clothSelectingImage;
    _body_on = f._body_on;
    _body_off = f._body_off;
    _cloth_on = f._cloth_on;
    _cloth_off = f._cloth_off;
    _bodyButton = f._bodyButton;
    _clothButton = f._clothButton;
}

void JuvoIndicatorController::Awake() {
    _categoryFilter = std::make_unique<Engine::UI::ReactiveProperty<CategoryFilterType>>(CategoryFilterType::Body);
    // Ties each subscription both to this component, through subscriptions_, and to the game
    // object. The callbacks capture this, so they must not outlive the component.
    auto keep = [this](Disposable d) {
        subscriptions_.Add(d);
        Engine::UI::AddTo(d, gameObject());
    };
    // The property has to exist before this line. Subscribing delivers the current value at once,
    // so the Body pictures are set during Awake itself and the images must already be assigned.
    keep(_categoryFilter->Subscribe([this](const CategoryFilterType& t) { SwitchCategoryFilterUI(t); }));
    keep(ClickSubscription(_bodyButton, [this] { SwitchCategoryFilterTo(CategoryFilterType::Body); }));
    keep(ClickSubscription(_clothButton, [this] { SwitchCategoryFilterTo(CategoryFilterType::Cloth); }));
}

void JuvoIndicatorController::OnDestroy() { subscriptions_.Dispose(); }

// Hands out the observable side only, so that a new selection goes through SwitchCategoryFilterTo
// and its check.
Engine::UI::IObservable<JuvoIndicatorController::CategoryFilterType>& JuvoIndicatorController::CategoryFilter() const {
    if (!_categoryFilter) throw Engine::NullReference("JuvoIndicatorController: not awake yet");
    return *_categoryFilter;
}

void JuvoIndicatorController::SwitchCategoryFilterTo(CategoryFilterType type) {
    switch (type) {
    case CategoryFilterType::Body:
    case CategoryFilterType::Cloth:
        if (!_categoryFilter) throw Engine::NullReference("JuvoIndicatorController: not awake yet");
        _categoryFilter->SetValue(type);
        return;
    }
    // Reached by values outside the two enumerators: the enum has a fixed underlying type, so a
    // cast such as 2 is legal and matches no case.
    LogUnexpected(type);
}

void JuvoIndicatorController::SwitchCategoryFilterUI(CategoryFilterType type) {
    switch (type) {
    case CategoryFilterType::Cloth:
        _bodySelectingImage->SetSprite(_body_off);
        _clothSelectingImage->SetSprite(_cloth_on);
        return;
    case CategoryFilterType::Body:
        _bodySelectingImage->SetSprite(_body_on);
        _clothSelectingImage->SetSprite(_cloth_off);
        return;
    }
    LogUnexpected(type);
}

VORN_REGISTER_COMPONENT(JuvoIndicatorController, "JuvoIndicatorController")

#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Reactive.h"
#include "engine/ui/Texture.h"

// The Body/Cloth category tabs of the character-customisation screen: a click on a tab selects its
// category, and the two indicator images show the selected and unselected pictures. The selection
// starts at Body when the component wakes; the scene's references must be set before that (the
// object is woken when it first becomes active).
class VORN_SYS_API JuvoIndicatorController : public Engine::Behaviour {
public:
    enum class CategoryFilterType : std::int32_t { Body = 0, Cloth = 1 };

    // The references a scene gives the component.
    struct SceneFields {
        Engine::Handle<Engine::UI::Image> _bodySelectingImage;
        Engine::Handle<Engine::UI::Image> _clothSelectingImage;
        Engine::UI::SpritePtr _body_on, _body_off, _cloth_on, _cloth_off;
        Engine::Handle<Engine::UI::Button> _bodyButton;
        Engine::Handle<Engine::UI::Button> _clothButton;
    };
    void SetSceneFields(const SceneFields& fields);

    // The selected category: a subscriber gets the current one at once, then every change.
    // Throws NullReference before the component has woken.
    Engine::UI::IObservable<CategoryFilterType>& CategoryFilter() const;

    // Selects Body or Cloth; any other value logs an error and changes nothing.
    void SwitchCategoryFilterTo(CategoryFilterType type);
    // Shows the indicator pictures for the category; any other value logs an error.
    void SwitchCategoryFilterUI(CategoryFilterType type);

    VORN_COPIED_FIELDS(JuvoIndicatorController, Engine::Behaviour, _bodySelectingImage, _clothSelectingImage,
                      _body_on, _body_off, _cloth_on, _cloth_off, _bodyButton, _clothButton)

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Handle<Engine::UI::Image> _bodySelectingImage;
    Engine::Handle<Engine::UI::Image> _clothSelectingImage;
    Engine::UI::SpritePtr _body_on, _body_off, _cloth_on, _cloth_off;
    Engine::Handle<Engine::UI::Button> _bodyButton;
    Engine::Handle<Engine::UI::Button> _clothButton;
    // Made on wake; not copied.
    std::unique_ptr<Engine::UI::ReactiveProperty<CategoryFilterType>> _categoryFilter;
    // The subscriptions also end with the component alone, as they call into it.
    Engine::UI::CompositeDisposable subscriptions_;
};

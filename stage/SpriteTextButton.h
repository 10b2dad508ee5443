#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"
#include "engine/ui/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"
#include "engine/ui/Texture.h"

// A button that shows a sprite in targetImage and a colour in targetText for its state: pressed
// (press began here and the pointer is over it), hover (over it), or normal (as the two were when
// the component started). OnClick is raised when a press that began on it is released over it;
// after a click it shows its normal state until the pointer enters again.
class VORN_SYS_API SpriteTextButton : public Engine::Behaviour,
                                      public Engine::UI::IPointerEnterHandler,
                                      public Engine::UI::IPointerExitHandler,
                                      public Engine::UI::IPointerDownHandler,
                                      public Engine::UI::IPointerUpHandler {
public:
    Engine::Handle<Engine::UI::Image> targetImage;
    Engine::Handle<Engine::UI::Text> targetText;
    Engine::UI::SpritePtr hoverSprite;
    Engine::UI::Color hoverTextColor = Engine::UI::Color::white();
    Engine::UI::SpritePtr pressedSprite;
    Engine::UI::Color pressedTextColor = Engine::UI::Color::white();
    Engine::UI::Event<> OnClick;  // listeners stay with this button; not copied

    void OnPointerEnter(Engine::UI::PointerEventData& eventData) override;
    void OnPointerExit(Engine::UI::PointerEventData& eventData) override;
    void OnPointerDown(Engine::UI::PointerEventData& eventData) override;
    void OnPointerUp(Engine::UI::PointerEventData& eventData) override;

    VORN_COPIED_FIELDS(SpriteTextButton, Engine::Behaviour, targetImage, targetText, hoverSprite,
                      hoverTextColor, pressedSprite, pressedTextColor)

protected:
    void Start() override;

private:
    void Restyle();

    // Taken on start and from the pointer; not copied.
    Engine::UI::SpritePtr normalSprite;
    Engine::UI::Color normalTextColor = Engine::UI::Color::white();
    bool tracking = false;
    bool inBounds = false;
};

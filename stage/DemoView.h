#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "stage/ColoringTools.h"

// Demo of the recolouring: toggle i selects region i, three sliders give hue, saturation and
// value (0..1 each) and image i shows region i's colour. The recolouring component is the
// ColoringTools on the same object; the lists are the scene's to set before the component wakes
// and must match in length (a region without a swatch throws std::out_of_range).
class VORN_SYS_API DemoView : public Engine::Behaviour {
public:
    std::vector<Engine::Handle<Engine::UI::Toggle>> toggles;
    std::vector<Engine::Handle<Engine::UI::Image>> images;
    // The last (hue, saturation, value) of each region; made on wake, so not copied.
    std::vector<Engine::Vector3> hsvList;
    Engine::Handle<Engine::UI::Slider> hSlider;
    Engine::Handle<Engine::UI::Slider> sSlider;
    Engine::Handle<Engine::UI::Slider> vSlider;

    // Selects the first region whose toggle is on and puts its last HSV back on the sliders.
    void OnToggleValueChanged();
    // Applies the three sliders to the selected region (the argument is not used).
    void OnHChange(float h);
    void OnSChange(float s);
    void OnVChange(float v);
    void OnColorChange(Engine::Gfx::Color color);

    VORN_COPIED_FIELDS(DemoView, Engine::Behaviour, toggles, images, hSlider, sSlider, vSlider)

protected:
    void Awake() override;

private:
    void ApplySliders();
    void ChangeImgColor();
    // Index of the first toggle that is on, or -1.
    int SelectedRegion() const;

    Engine::Handle<ColoringTools> coloringTexture;
};

/*
 * Connects toggles, sliders and swatches to the ColoringTools on the same object. A slider change
 * runs ApplySliders, which recolours the region in mask and then updates the selected swatch and
 * its hsvList entry. A toggle change goes the other way and loads the hsvList entry back into the
 * sliders, so one set of sliders can serve all regions.
 */
#include "stage/DemoView.h"

#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/HSVUtil.h"
#include "stage/ColoringTools.h"

void DemoView::Awake() {
    coloringTexture = GetComponent<ColoringTools>();
    hsvList.assign(toggles.size(), Engine::Vector3(0, 0, 0));
}

int DemoView::SelectedRegion() const {
    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i]->isOn()) return static_cast<int>(i);
    return -1;
}

void DemoView::OnToggleValueChanged() {
    const int i = SelectedRegion();
    if (i < 0) return;
    // Set before the sliders move, because their change handlers recolour whichever region mask
    // names.
    coloringTexture->mask = i;
    // A copy: each slider's change handler rewrites this region's entry from all three sliders.
    const Engine::Vector3 hsv = hsvList.at(static_cast<std::size_t>(i));
    hSlider->SetValue(hsv.x);
    sSlider->SetValue(hsv.y);
    vSlider->SetValue(hsv.z);
}

void DemoView::OnHChange(float) { ApplySliders(); }
void DemoView::OnSChange(float) { ApplySliders(); }
void DemoView::OnVChange(float) { ApplySliders(); }
void DemoView::OnColorChange(Engine::Gfx::Color) {}

void DemoView::ApplySliders() {
    if (!coloringTexture) coloringTexture = GetComponent<ColoringTools>();
    ColoringTools& tools = *coloringTexture;
    tools.ChangeHSV(Engine::Gfx::Color(hSlider->value(), sSlider->value(), vSlider->value(), 1), tools.mask);
    ChangeImgColor();
}

void DemoView::ChangeImgColor() {
    const int i = SelectedRegion();
    if (i < 0) return;
    const auto index = static_cast<std::size_t>(i);
    if (index >= images.size())
        throw std::out_of_range("DemoView: no swatch for region " + std::to_string(i));
    const float h = hSlider->value(), s = sSlider->value(), v = vSlider->value();
    // The sliders hold hue as 0..1 while the conversion takes degrees, so 0.5 becomes 180.
    images[index]->SetColor(Engine::UI::HSVUtil::ConvertHsvToRgb(static_cast<double>(h) * 360.0, s, v, 1.0f));
    hsvList.at(index) = Engine::Vector3(h, s, v);
}

VORN_REGISTER_COMPONENT(DemoView, "DemoView")

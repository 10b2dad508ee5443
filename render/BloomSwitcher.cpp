/*
 * Changes a volume's look by setting the active flag on the effect components of its profile and
 * overriding the tonemapping mode. Start looks the components up once and stores plain pointers
 * that the switches share, so a switch called before Start, or with no volume set, finds them null
 * and changes nothing.
 */
#include "render/BloomSwitcher.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"

using namespace Engine::Gfx;

namespace {
template <class T>
void SetActive(T* component, bool on) {
    if (component) component->active = on;
}
}  // namespace

void BloomSwitcher::Start() {
    if (!volume) return;
    VolumeProfile& profile = volume->profile();
    profile.TryGet(vornBloom);
    profile.TryGet(bloom);
    profile.TryGet(tonemapping);
    profile.TryGet(effectPack);
}

void BloomSwitcher::Update() {
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Escape)) Engine::Application::Quit();
}

void BloomSwitcher::SwitchToUnityBloom() {
    SetActive(bloom, true);
    SetActive(vornBloom, false);
    SetActive(tonemapping, true);
    SetActive(effectPack, false);
    if (tonemapping) tonemapping->mode.Override(TonemappingMode::ACES);
}

void BloomSwitcher::SwitchToVornBloom() {
    SetActive(bloom, false);
    SetActive(vornBloom, true);
    SetActive(tonemapping, true);
    SetActive(effectPack, false);
    if (tonemapping) tonemapping->mode.Override(TonemappingMode::Neutral);
}

void BloomSwitcher::SwitchToEffectPack() {
    SetActive(bloom, false);
    SetActive(vornBloom, false);
    SetActive(tonemapping, false);
    SetActive(effectPack, true);
}

void BloomSwitcher::SwitchFantasticBloom() {
    SetActive(bloom, false);
    SetActive(vornBloom, true);
    // Flips the current value, so a second call restores the earlier mode. The tonemapping and
    // effectPack flags stay as the last switch left them.
    if (vornBloom) vornBloom->FantasticBloom.Override(!vornBloom->FantasticBloom.value());
}

VORN_REGISTER_COMPONENT(BloomSwitcher, "BloomSwitcher")

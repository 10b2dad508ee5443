#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/gfx/PostProcessEffects.h"
#include "engine/gfx/Volume.h"
#include "render/VornBloom.h"

// Test-scene switch between the pipeline's bloom, VornBloom, the add-on effect package and
// VornBloom's fantastic mode on one volume's own profile; Escape quits the application.
// Components the profile lacks are left alone by the switches.
class VORN_SYS_API BloomSwitcher : public Engine::Behaviour {
public:
    // Assigned in the scene before the component starts.
    Engine::Gfx::VolumePtr volume;
    // Found in the volume's own profile when the component starts (null when absent); not copied.
    VornSys::VornEffect::VornBloom* vornBloom = nullptr;
    Engine::Gfx::Bloom* bloom = nullptr;
    Engine::Gfx::Tonemapping* tonemapping = nullptr;
    Engine::Gfx::EffectPack* effectPack = nullptr;

    void SwitchToUnityBloom();
    void SwitchToVornBloom();
    void SwitchToEffectPack();
    void SwitchFantasticBloom();

    VORN_COPIED_FIELDS(BloomSwitcher, Engine::Behaviour, volume)

protected:
    void Start() override;
    void Update() override;
};

/*
 * Registers the parameters of the bloom and tonemapping components as each is constructed; the
 * add-on component registers none.
 */
#include "engine/gfx/PostProcessEffects.h"

namespace Engine::Gfx {

Bloom::Bloom() {
    Register(threshold);
    Register(intensity);
    Register(scatter);
    Register(tint);
}
Bloom::~Bloom() = default;

Tonemapping::Tonemapping() { Register(mode); }
Tonemapping::~Tonemapping() = default;

EffectPack::EffectPack() = default;
EffectPack::~EffectPack() = default;

}  // namespace Engine::Gfx

/*
 * Checks that post-process settings travel through the volume system: an override placed in a
 * profile shows up in the blended stack once its volume is registered and the manager updated. A
 * second test checks that a quit request stays set until the runtime is reset. Both rest on
 * process-wide state, so the tests clear it before and after use.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/PostProcessEffects.h"

using namespace Engine::Gfx;

namespace {

TEST(GfxPostProcessEffects, PipelineComponentsBlendLikeAnyOther) {
    EXPECT_EQ(static_cast<int>(TonemappingMode::None), 0);
    EXPECT_EQ(static_cast<int>(TonemappingMode::Neutral), 1);
    EXPECT_EQ(static_cast<int>(TonemappingMode::ACES), 2);
    Tonemapping t;
    EXPECT_FALSE(t.IsActive()) << "mode None does nothing";
    Bloom b;
    EXPECT_EQ(b.parameters().size(), 4u);
    EXPECT_FALSE(b.IsActive());

    auto& vm = VolumeManager::Instance();
    vm.Clear();
    auto profile = std::make_shared<VolumeProfile>();
    profile->Add<Tonemapping>().mode.Override(TonemappingMode::ACES);
    profile->Add<EffectPack>().active = false;
    auto volume = std::make_shared<Volume>();
    volume->sharedProfile = profile;
    vm.Register(volume);
    vm.Update();
    EXPECT_EQ(vm.stack().GetComponent<Tonemapping>()->mode.value(), TonemappingMode::ACES);
    EXPECT_TRUE(vm.stack().GetComponent<Tonemapping>()->IsActive());
    // The pack was switched off above, so the clone has to carry the flag and not merely the
    // component.
    auto copy = profile->Clone();
    EXPECT_FALSE(copy->Get<EffectPack>()->active);
    vm.Clear();
}

TEST(EngineApplication, QuitIsARequestThatResetClears) {
    Engine::Runtime::Reset();
    EXPECT_FALSE(Engine::Application::QuitRequested());
    Engine::Application::Quit();
    EXPECT_TRUE(Engine::Application::QuitRequested());
    Engine::Runtime::Reset();
    EXPECT_FALSE(Engine::Application::QuitRequested());
}

}  // namespace

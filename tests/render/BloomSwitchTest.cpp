/*
 * Checks two render components frame by frame: BloomSwitcher, which toggles the post-processing
 * parts of a volume's profile, and TestDualKawaseBlur, which blurs a texture into a UI image. Both
 * fixtures put the component on a game object and fill in its fields before the first Frame()
 * call, which starts it. The tests then call switches, change fields or press a key, and run
 * further frames to see what is picked up again and what was fixed at the start.
 */
#include <gtest/gtest.h>

#include <memory>

#include "RenderFixture.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/gfx/PostProcessEffects.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "render/BloomSwitcher.h"
#include "render/TestDualKawaseBlur.h"

using namespace Engine::Gfx;
using VornSys::VornEffect::VornBloom;

namespace {

class BloomSwitch : public VornTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        shared = std::make_shared<VolumeProfile>();
        shared->Add<VornBloom>();
        shared->Add<Bloom>();
        shared->Add<Tonemapping>();
        shared->Add<EffectPack>();
        volume = std::make_shared<Volume>();
        // Only the shared asset is set. The switcher has to work on the volume's own copy, which
        // profile() returns, or its changes would reach every user of the asset.
        volume->sharedProfile = shared;
        switcher = Engine::GameObject::Create("switch")->AddComponent<BloomSwitcher>();
        switcher->volume = volume;
        Frame();  // Start
    }
    std::shared_ptr<VolumeProfile> shared;
    VolumePtr volume;
    BloomSwitcher* switcher = nullptr;
};

TEST_F(BloomSwitch, FindsTheComponentsInTheVolumesOwnProfile) {
    ASSERT_TRUE(volume->HasInstantiatedProfile());
    EXPECT_EQ(switcher->vornBloom, volume->profile().Get<VornBloom>());
    EXPECT_NE(switcher->vornBloom, shared->Get<VornBloom>()) << "not the shared asset";
    EXPECT_EQ(switcher->tonemapping, volume->profile().Get<Tonemapping>());
    EXPECT_NE(switcher->bloom, nullptr);
    EXPECT_NE(switcher->effectPack, nullptr);
}

TEST_F(BloomSwitch, SwitchesSetActiveFlagsAndOverrides) {
    switcher->SwitchToEffectPack();
    EXPECT_FALSE(switcher->bloom->active);
    EXPECT_FALSE(switcher->vornBloom->active);
    EXPECT_FALSE(switcher->tonemapping->active);
    EXPECT_TRUE(switcher->effectPack->active);

    // Before this call vornBloom and tonemapping are off and effectPack is on, so all three have
    // to flip.
    switcher->SwitchToVornBloom();
    EXPECT_TRUE(switcher->vornBloom->active);
    EXPECT_TRUE(switcher->tonemapping->active);
    EXPECT_FALSE(switcher->bloom->active);
    EXPECT_FALSE(switcher->effectPack->active);
    EXPECT_EQ(switcher->tonemapping->mode.value(), TonemappingMode::Neutral);
    EXPECT_TRUE(switcher->tonemapping->mode.overrideState);

    switcher->SwitchToUnityBloom();
    EXPECT_EQ(static_cast<int>(switcher->tonemapping->mode.value()), 2);
    EXPECT_FALSE(switcher->vornBloom->active);
    EXPECT_TRUE(switcher->bloom->active);

    // Turns vornBloom and tonemapping off first. The first SwitchFantasticBloom sets the value to
    // true, the second sets it back to false while the override flag stays set, and vornBloom ends
    // up active.
    switcher->SwitchToEffectPack();
    switcher->SwitchFantasticBloom();
    EXPECT_TRUE(switcher->vornBloom->FantasticBloom.value());
    EXPECT_TRUE(switcher->vornBloom->FantasticBloom.overrideState);
    EXPECT_FALSE(switcher->tonemapping->active) << "left alone";
    EXPECT_TRUE(switcher->effectPack->active) << "left alone";
    switcher->SwitchFantasticBloom();
    EXPECT_FALSE(switcher->vornBloom->FantasticBloom.value());
    EXPECT_TRUE(switcher->vornBloom->FantasticBloom.overrideState);
    EXPECT_TRUE(switcher->vornBloom->active);
    EXPECT_FALSE(switcher->bloom->active);

    // The switched profile is what the volume system blends.
    VolumeManager::Instance().Register(volume);
    // Third flip, so the value is true again, and Update must carry it into the stack.
    switcher->SwitchFantasticBloom();
    VolumeManager::Instance().Update();
    EXPECT_TRUE(VolumeManager::Instance().stack().GetComponent<VornBloom>()->FantasticBloom.value());
}

TEST_F(BloomSwitch, EscapeQuitsAndAMissingComponentIsSkipped) {
    EXPECT_FALSE(Engine::Application::QuitRequested());
    Frame();
    EXPECT_FALSE(Engine::Application::QuitRequested());
    // The frame before shows that running alone does not quit; the key takes effect in the next
    // Frame().
    Engine::Input::PressKey(Engine::KeyCode::Escape);
    Frame();
    EXPECT_TRUE(Engine::Application::QuitRequested());

    auto partial = std::make_shared<Volume>();
    partial->sharedProfile = std::make_shared<VolumeProfile>();
    // The only component in this profile, so the switcher's other fields find nothing. Switching
    // must still turn vornBloom off and on again without failing on them.
    partial->sharedProfile->Add<VornBloom>();
    auto* other = Engine::GameObject::Create("other")->AddComponent<BloomSwitcher>();
    other->volume = partial;
    Frame();
    EXPECT_EQ(other->tonemapping, nullptr);
    other->SwitchToUnityBloom();
    EXPECT_FALSE(other->vornBloom->active);
    other->SwitchFantasticBloom();
    EXPECT_TRUE(other->vornBloom->active);
}

class TestBlurView : public VornTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        image = Engine::UI::RectTransform::CreateObject("image")->gameObject()->AddComponent<Engine::UI::RawImage>();
        source = std::make_shared<RenderTexture>(64, 32, 0, RenderTextureFormat::ARGBFloat);
        source->Clear(Color(0.5f, 0.25f, 1, 1));
        view = Engine::GameObject::Create("view")->AddComponent<TestDualKawaseBlur>();
        view->rawImage = image;
        view->texture2D = source;
        view->material = std::make_shared<Material>(Shader::Find("Custom/DualKawaseBlur"));
        // Above the limit on purpose: the blur is expected to cut it to 16.
        view->Iteration = 20;
        view->BlurRadius = 1;
        view->RTDownScaling = 2;
        // Counts draws of the blur shader's pass 0, one for each iteration, summed over all frames
        // of the test.
        Listen([this](const DrawRecord& r) {
            if (r.shader == "Custom/DualKawaseBlur" && r.pass == 0) ++downs;
        });
    }
    Engine::UI::RawImage* image = nullptr;
    RenderTexturePtr source;
    TestDualKawaseBlur* view = nullptr;
    int downs = 0;
};

TEST_F(TestBlurView, BlursEveryFrameIntoOneShownTexture) {
    MaterialPtr first = view->material;
    Frame();
    ASSERT_NE(view->dualKawaseBlur, nullptr);
    EXPECT_EQ(view->dualKawaseBlur->Mat, first);
    EXPECT_EQ(downs, 16);
    EXPECT_EQ(view->dualKawaseBlur->Iteration, 16);
    ASSERT_NE(image->texture(), nullptr);
    Engine::UI::TexturePtr shown = image->texture();
    // Blurring a source of one flat colour gives that colour back, so red stays at 0.5, give or
    // take one 8-bit step.
    EXPECT_NEAR(std::static_pointer_cast<RenderTexture>(shown)->Load(10, 10).r, 0.5f, 1.0f / 255.0f);

    view->material = std::make_shared<Material>(Shader::Find("Custom/DualKawaseBlur"));  // too late
    // Iteration is read again each frame, unlike the material: 16 draws from the first frame and 2
    // from this one make 18.
    view->Iteration = 2;
    Frame();
    EXPECT_EQ(view->dualKawaseBlur->Mat, first);
    EXPECT_EQ(downs, 18);
    EXPECT_EQ(image->texture(), shown);
    // One texture is still in use after two frames: the shown one was reused and the blur's
    // intermediate ones went back to the pool.
    EXPECT_EQ(RenderTexturePool::Shared().LiveCount(), 1u);
}

}  // namespace

/*
 * Checks the bloom settings component on its own and through the volume system, without drawing
 * anything. The first tests build a fresh VornBloom and read defaults, headers, value limits and
 * the activation rule straight from the object. The last one goes through the process-wide
 * VolumeManager: an override placed in a profile is blended into the stack, while a plain value
 * change is left out. That manager is shared state, so the test clears it before and after use.
 */
#include <gtest/gtest.h>

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Volume.h"
#include "render/VornBloom.h"

using namespace Engine::Gfx;
using VornSys::VornEffect::VornBloom;

namespace {

TEST(VornBloomSettings, DefaultsAndEditorTexts) {
    VornBloom b;
    // Fatal on mismatch, because the checks below index the list up to 14.
    ASSERT_EQ(b.parameters().size(), 15u);
    for (const VolumeParameter* p : b.parameters()) EXPECT_FALSE(p->overrideState);
    EXPECT_FLOAT_EQ(b.Threshold.value(), 0.9f);
    EXPECT_EQ(b.Intensity.value(), 0.0f);
    EXPECT_FLOAT_EQ(b.scatter.value(), 0.7f);
    EXPECT_EQ(b.tint.value(), Color::white());
    EXPECT_FALSE(b.tint.hdr);
    EXPECT_FALSE(b.tint.showAlpha);
    EXPECT_TRUE(b.FantasticTint.showEyeDropper);
    EXPECT_EQ(b.BlurOffset.value(), 2.0f);
    EXPECT_EQ(b.Iteration.value(), 2);
    EXPECT_EQ(b.RTDownScaling.value(), 3.0f);
    EXPECT_EQ(b.dirtTexture.value(), nullptr);
    EXPECT_FLOAT_EQ(b.FantasticIntensity.value(), 0.5f);
    EXPECT_FLOAT_EQ(b.FullScreenBloomIntensity.value(), 0.2f);
    EXPECT_FALSE(b.IsTileCompatible());

    // Declaration order, with the group headers over their first fields.
    const std::vector<std::string> headers = {"Bloom", "", "", "", "Quality", "", "", "Lens Dirt", "",
                                              "Fantastic Bloom", "", "", "", "Others", ""};
    // The index is streamed so a failure names the slot. An empty header means the field belongs
    // to the group opened before it, so slots 4 to 6 form Quality.
    for (size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(b.parameters()[i]->header, headers[i]) << i;
    EXPECT_EQ(b.parameters()[0], &b.Threshold);
    EXPECT_EQ(b.parameters()[14], &b.IsAllowMSAA);
    EXPECT_EQ(b.Threshold.tooltip, "Filters out pixels under this level of brightness. Value is in gamma-space.");
    EXPECT_EQ(b.dirtIntensity.tooltip, "Amount of dirtiness.");
    EXPECT_EQ(b.BlurOffset.tooltip, "");
}

// Out-of-range values are clamped by setValue rather than rejected: Iteration turns 9 into 8 and 0
// into 1. FantasticIntensity has its upper limit at its default, 0.5, so 0.8 leaves it there.
TEST(VornBloomSettings, ParametersKeepTheirBounds) {
    VornBloom b;
    b.Iteration.setValue(9);
    EXPECT_EQ(b.Iteration.value(), 8);
    b.Iteration.setValue(0);
    EXPECT_EQ(b.Iteration.value(), 1);
    b.RTDownScaling.setValue(0.5f);
    EXPECT_EQ(b.RTDownScaling.value(), 1.0f);
    b.FantasticIntensity.setValue(0.8f);
    EXPECT_EQ(b.FantasticIntensity.value(), 0.5f);
    b.Threshold.setValue(-1.0f);
    EXPECT_EQ(b.Threshold.value(), 0.0f);
    b.BlurOffset.setValue(4.0f);
    EXPECT_EQ(b.BlurOffset.value(), 3.0f);
}

struct ActiveCase {
    const char* name;
    bool active;
    float intensity;
    bool fantastic;
    float fullScreen;
    bool blurOnly;
    bool expected;
};

// The rows agree with one rule: active, and either Intensity above 0, or BlurOnly, or
// FantasticBloom together with FullScreenBloomIntensity above 0. The default full-screen value of
// 0.2 therefore draws nothing until FantasticBloom is on.
TEST(VornBloomSettings, IsActiveWhenThereIsSomethingToDraw) {
    const ActiveCase cases[] = {
        {"defaults", true, 0, false, 0.2f, false, false},
        {"intensity", true, 0.5f, false, 0.2f, false, true},
        {"fantastic without full-screen or intensity", true, 0, true, 0, false, false},
        {"fantastic with full-screen", true, 0, true, 0.1f, false, true},
        {"fantastic with intensity", true, 1, true, 0, false, true},
        {"full-screen without fantastic", true, 0, false, 0.5f, false, false},
        {"blur only", true, 0, false, 0, true, true},
        {"flag off", false, 1, true, 0.5f, true, false},
    };
    for (const ActiveCase& c : cases) {
        VornBloom b;
        b.active = c.active;
        b.Intensity.setValue(c.intensity);
        b.FantasticBloom.setValue(c.fantastic);
        b.FullScreenBloomIntensity.setValue(c.fullScreen);
        b.BlurOnly.setValue(c.blurOnly);
        EXPECT_EQ(b.IsActive(), c.expected) << c.name;
    }
    VornBloom dirty;  // lens dirt alone is no reason to draw
    dirty.dirtTexture.setValue(std::make_shared<RenderTexture>(4, 4));
    dirty.dirtIntensity.setValue(3.0f);
    EXPECT_FALSE(dirty.IsActive());
}

TEST(VornBloomSettings, ListedInTheVolumeMenuAndBlended) {
    auto& vm = VolumeManager::Instance();
    vm.Clear();
    auto made = vm.CreateFromMenu("VornEffect/VornBloom");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<VornBloom*>(made.get()), nullptr);

    auto profile = std::make_shared<VolumeProfile>();
    VornBloom& b = profile->Add<VornBloom>();
    b.Intensity.Override(2.0f);
    b.Threshold.setValue(0.1f);  // not overridden
    auto volume = std::make_shared<Volume>();
    volume->sharedProfile = profile;
    vm.Register(volume);
    vm.Update();
    VornBloom* blended = vm.stack().GetComponent<VornBloom>();
    EXPECT_EQ(blended->Intensity.value(), 2.0f);
    // The profile holds 0.1, but without its override flag the stack keeps the component default.
    EXPECT_FLOAT_EQ(blended->Threshold.value(), 0.9f);
    EXPECT_TRUE(blended->IsActive());
    vm.Clear();
}

}  // namespace

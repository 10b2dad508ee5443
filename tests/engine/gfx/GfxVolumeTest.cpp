#include <gtest/gtest.h>

#include <limits>

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Volume.h"

using namespace Engine::Gfx;

namespace {

enum class Mode { Off, Soft, Hard };

class TestEffect : public VolumeComponentOf<TestEffect> {
public:
    MinFloatParameter threshold{0.9f, 0.0f};
    ClampedFloatParameter scatter{0.7f, 0.0f, 1.0f};
    ClampedIntParameter iteration{2, 1, 8};
    ColorParameter tint{Color::white(), false, false, true};
    BoolParameter fantastic{false};
    TextureParameter dirt{};
    EnumParameter<Mode> mode{Mode::Off};
    FloatParameter free{1.0f};

    TestEffect() {
        Register(threshold);
        Register(scatter);
        Register(iteration);
        Register(tint);
        Register(fantastic);
        Register(dirt);
        Register(mode);
        Register(free);
    }
    bool IsActive() const override { return active && free.value() > 0.0f; }
};

TEST(GfxVolume, ParametersKeepTheirBounds) {
    TestEffect e;
    EXPECT_FALSE(e.threshold.overrideState);
    e.iteration.setValue(9);
    EXPECT_EQ(e.iteration.value(), 8);
    e.iteration.setValue(0);
    EXPECT_EQ(e.iteration.value(), 1);
    e.threshold.setValue(-1);
    EXPECT_EQ(e.threshold.value(), 0.0f);
    e.scatter.Override(1.5f);
    EXPECT_EQ(e.scatter.value(), 1.0f);
    EXPECT_TRUE(e.scatter.overrideState);
    ClampedFloatParameter startsOutside(5.0f, 0.0f, 3.0f);
    EXPECT_EQ(startsOutside.value(), 3.0f);
    EXPECT_FALSE(e.tint.hdr);
    EXPECT_FALSE(e.tint.showAlpha);
    EXPECT_EQ(e.parameters().size(), 8u);
}

class GfxVolumeBlend : public ::testing::Test {
protected:
    void SetUp() override { VolumeManager::Instance().Clear(); }
    void TearDown() override { VolumeManager::Instance().Clear(); }
};

TEST_F(GfxVolumeBlend, OnlyOverriddenParametersOfActiveComponentsReachTheStack) {
    auto& vm = VolumeManager::Instance();
    TestEffect* onStack = vm.stack().GetComponent<TestEffect>();
    EXPECT_EQ(vm.stack().GetComponent<TestEffect>(), onStack) << "one per type, stable";

    auto profile = std::make_shared<VolumeProfile>();
    TestEffect& e = profile->Add<TestEffect>();
    e.threshold.setValue(5.0f);  // not overridden: ignored
    e.iteration.Override(6);
    e.fantastic.Override(true);
    e.mode.Override(Mode::Hard);
    auto tex = std::make_shared<RenderTexture>(2, 2);
    e.dirt.Override(tex);
    auto volume = std::make_shared<Volume>();
    volume->sharedProfile = profile;
    vm.Register(volume);

    vm.Update();
    EXPECT_EQ(onStack->threshold.value(), 0.9f);
    EXPECT_EQ(onStack->iteration.value(), 6);
    EXPECT_TRUE(onStack->fantastic.value());
    EXPECT_EQ(onStack->mode.value(), Mode::Hard);
    EXPECT_EQ(onStack->dirt.value(), tex);

    e.active = false;
    vm.Update();
    EXPECT_EQ(onStack->iteration.value(), 2) << "the stack returns to defaults every update";
    EXPECT_FALSE(onStack->fantastic.value());
}

TEST_F(GfxVolumeBlend, WeightBlendsAndPriorityOrders) {
    auto& vm = VolumeManager::Instance();
    auto low = std::make_shared<Volume>();
    low->sharedProfile = std::make_shared<VolumeProfile>();
    low->sharedProfile->Add<TestEffect>().free.Override(3.0f);
    low->priority = 0;
    auto high = std::make_shared<Volume>();
    high->sharedProfile = std::make_shared<VolumeProfile>();
    TestEffect& h = high->sharedProfile->Add<TestEffect>();
    h.free.Override(5.0f);
    h.tint.Override({0, 0, 0, 1});
    high->priority = 1;
    high->weight = 0.5f;
    vm.Register(high);
    vm.Register(low);

    vm.Update();
    TestEffect* s = vm.stack().GetComponent<TestEffect>();
    EXPECT_FLOAT_EQ(s->free.value(), 4.0f) << "3, then halfway to 5";
    EXPECT_EQ(s->tint.value(), Color(0.5f, 0.5f, 0.5f, 1));
    high->enabled = false;
    vm.Update();
    EXPECT_FLOAT_EQ(s->free.value(), 3.0f);
}

TEST_F(GfxVolumeBlend, ProfileInstanceIsAPrivateCopy) {
    auto shared = std::make_shared<VolumeProfile>();
    shared->Add<TestEffect>().iteration.Override(3);
    Volume v;
    v.sharedProfile = shared;
    EXPECT_FALSE(v.HasInstantiatedProfile());
    TestEffect* mine = nullptr;
    ASSERT_TRUE(v.profile().TryGet(mine));
    EXPECT_EQ(mine->iteration.value(), 3);
    EXPECT_TRUE(mine->iteration.overrideState);
    mine->iteration.Override(7);
    EXPECT_EQ(shared->Get<TestEffect>()->iteration.value(), 3);
    EXPECT_EQ(v.EffectiveProfile(), &v.profile());
    EXPECT_FALSE(shared->Has<VolumeComponentOf<TestEffect>>());
}

TEST_F(GfxVolumeBlend, ComponentMenuMakesComponents) {
    auto& vm = VolumeManager::Instance();
    vm.RegisterComponentMenu("Test/TestEffect", [] { return std::make_unique<TestEffect>(); });
    auto c = vm.CreateFromMenu("Test/TestEffect");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<TestEffect*>(c.get()), nullptr);
    EXPECT_EQ(vm.CreateFromMenu("Test/Nothing"), nullptr);
}

}  // namespace

namespace {

TEST(GfxVolumeParameters, NotANumberNeverEscapesTheBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ClampedFloatParameter c(0.5f, 0.0f, 1.0f);
    c.setValue(nan);
    EXPECT_EQ(c.value(), 0.0f);
    MinFloatParameter m(1.0f, 0.0f);
    m.setValue(nan);
    EXPECT_EQ(m.value(), 0.0f);
    ClampedIntParameter i(2, 1, 8);
    ClampedIntParameter to(8, 1, 8);
    i.Interp(to, nan);
    EXPECT_EQ(i.value(), 2);
    i.Interp(to, 0.5f);
    EXPECT_EQ(i.value(), 5);
}

}  // namespace

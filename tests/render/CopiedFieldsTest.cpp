/*
 * Runs one shared copy check, ExpectCopyCarriesEveryCopiedField, over four render types inside the
 * render fixture and compares the number it returns with a literal. The lookup-table type also
 * hands over a lambda that edits a settings element. The field-by-field operator== at the top
 * decides when two settings are equal, so a field left out of it would hide a difference.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "render/BloomSwitcher.h"
#include "render/TestDualKawaseBlur.h"
#include "render/ToonShadowLutGenerate.h"
#include "render/ToonShadowMapGenerate.h"
#include "support/CopiedFieldsCheck.h"

// The lookup settings lists compare element by element.
static bool operator==(const ShadowLutSettings& a, const ShadowLutSettings& b) {
    return a.maxLightnessHueOffsetMax == b.maxLightnessHueOffsetMax &&
           a.maxLightnessHueOffsetMin == b.maxLightnessHueOffsetMin &&
           a.minLightnessHueOffsetMax == b.minLightnessHueOffsetMax &&
           a.minLightnessHueOffsetMin == b.minLightnessHueOffsetMin &&
           a.maxLightnessSaturationOffsetMax == b.maxLightnessSaturationOffsetMax &&
           a.maxLightnessSaturationOffsetMin == b.maxLightnessSaturationOffsetMin &&
           a.minLightnessSaturationOffsetMax == b.minLightnessSaturationOffsetMax &&
           a.minLightnessSaturationOffsetMin == b.minLightnessSaturationOffsetMin &&
           a.maxLightnessValueOffsetMax == b.maxLightnessValueOffsetMax &&
           a.maxLightnessValueOffsetMin == b.maxLightnessValueOffsetMin &&
           a.minLightnessValueOffsetMax == b.minLightnessValueOffsetMax &&
           a.minLightnessValueOffsetMin == b.minLightnessValueOffsetMin;
}

namespace {
class RenderCopiedFields : public VornTest::RenderTest {};
}  // namespace

TEST_F(RenderCopiedFields, CopyEqualsSourceOnEveryCopiedField) {
    using VornTest::ExpectCopyCarriesEveryCopiedField;
    // Moves two fields by non-zero amounts, so an edited element stops being equal to the one it
    // came from: a hue offset of 0 becomes 1.
    const auto lutSettings = [](ShadowLutSettings& s) {
        s.maxLightnessHueOffsetMax += 1;
        s.minLightnessValueOffsetMin -= 2;
    };
    // The literals are part of the check: a type whose returned count goes from 5 to 6 fails here
    // until its number is changed.
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<BloomSwitcher>("BloomSwitcher"), 2u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<TestDualKawaseBlur>("TestDualKawaseBlur"), 7u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ToonShadowLutGenerate>("ToonShadowLutGenerate", lutSettings), 8u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ToonShadowMapGenerate>("ToonShadowMapGenerate"), 5u);
}

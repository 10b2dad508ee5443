/*
 * Runs one shared copy check over the stage component classes and compares the number it returns
 * for each class with a fixed count. The check is a template, so a class takes part only by having
 * its own line here.
 */
#include <gtest/gtest.h>

#include "StageFixture.h"
#include "stage/BackgroundSetting.h"
#include "stage/ColoringMaterial.h"
#include "stage/ColoringTexture.h"
#include "stage/ColoringTools.h"
#include "stage/DemoView.h"
#include "stage/JuvoIndicatorController.h"
#include "stage/RadialColorSlider.h"
#include "stage/ScrollCharacter.h"
#include "stage/SpriteTextButton.h"
#include "stage/TestColor.h"
#include "stage/UIGradientLoop.h"
#include "support/CopiedFieldsCheck.h"

namespace {
class StageCopiedFields : public VornTest::StageTest {};
}  // namespace

TEST_F(StageCopiedFields, CopyEqualsSourceOnEveryCopiedField) {
    using Corvalo::BackgroundSetting;
    using VornTest::ExpectCopyCarriesEveryCopiedField;
    // The counts are written out by hand, so a class whose set of copied fields grows or shrinks
    // fails here until its number is updated. EXPECT_EQ does not stop the test, so one run reports
    // the mismatches of all the classes.
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<BackgroundSetting>("BackgroundSetting"), 5u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ColoringMaterial>("ColoringMaterial"), 3u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ColoringTexture>("ColoringTexture"), 7u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ColoringTools>("ColoringTools"), 3u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<DemoView>("DemoView"), 6u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<JuvoIndicatorController>("JuvoIndicatorController"), 9u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<RadialColorSlider>("RadialColorSlider"), 3u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ScrollCharacter>("ScrollCharacter"), 10u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<SpriteTextButton>("SpriteTextButton"), 7u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<TestColor>("TestColor"), 4u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<UIGradientLoop>("UIGradientLoop"), 3u);
}

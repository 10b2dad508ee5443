/*
 * Runs one templated check over eleven UI component types to confirm that a copy matches its
 * source in its copied fields. The helper does the copying and comparing, and each number it
 * returns is compared with a literal.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UIGradient.h"
#include "support/CopiedFieldsCheck.h"

using namespace Engine::UI;
using VornTest::ExpectCopyCarriesEveryCopiedField;

namespace {
class UiCopiedFields : public VornTest::EngineTest {};
}  // namespace

// A type whose returned number changes fails here until its literal is updated to match; Image,
// for example, must give 8 and Text 6. EXPECT_EQ rather than ASSERT_EQ lets the remaining types
// run after one mismatch.
TEST_F(UiCopiedFields, CopyEqualsSourceOnEveryCopiedField) {
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<Button>("Button"), 2u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<Canvas>("Canvas"), 2u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ColorPicker>("ColorPicker"), 5u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<Image>("Image"), 8u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<RawImage>("RawImage"), 5u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<RectTransform>("RectTransform"), 5u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<Slider>("Slider"), 7u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<Text>("Text"), 6u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<Toggle>("Toggle"), 3u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<ToggleGroup>("ToggleGroup"), 2u);
    EXPECT_EQ(ExpectCopyCarriesEveryCopiedField<UIGradient>("UIGradient"), 4u);
}

// The palette's colour swatch and its popup editor as a user meets them: the
// popup opens at the current colour, a drag along its red slider recolours
// the current palette entry in one undo step, and the swatch shows the new
// colour (read back from window captures before and after).

#include "capture_pixels.h"
#include "e2e_run.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

TEST(PaletteColourCapture, ThePopupRecoloursTheCurrentEntryInOneStep)
{
    const std::string file = (FreshTestDir("palette_colour") / "palette_colour.txt").string();
    {
        // The popup (220 by 120, margin 4): the red slider is the top one
        // right of the saturation square and the hue strip, from 126 to 216
        // across and 4 to 22 down.
        std::ofstream out(file);
        out << "setup copy scene.vox vox/scene.vox\n"
               "args vox/scene.vox\n"
               "run index 1\n"
               "wait 2\n"
               "frame pal_col\n"
               "capture before.png\n"
               "dump\n"
               "click pal_col\n"
               "wait 2\n"
               "shown popup_pal\n"
               "drag popup_pal 200 13 popup_pal 127 13\n"
               "wait 2\n"
               "capture after.png\n"
               "dump\n"
               "expect exit 0\n"
               "expect line e2e: shown popup_pal yes\n";
    }
    const E2E_Outcome outcome = RunCheckedE2ECase("palette_colour", file);
    // The whole drag is one undo step.
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0, 1}));

    float swatch[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "pal_col", swatch)) << outcome.output;
    LRV_Image before, after;
    ASSERT_TRUE(ReadPNG((outcome.folder + "before.png").c_str(), &before));
    ASSERT_TRUE(ReadPNG((outcome.folder + "after.png").c_str(), &after));
    ASSERT_GE(before.bytesPerPixel, 3);
    ASSERT_GE(after.bytesPerPixel, 3);
    const float x = (swatch[0] + swatch[2]) / 2, y = (swatch[1] + swatch[3]) / 2;
    const uint8_t* was = PixelAt(before, x, y);
    const uint8_t* is = PixelAt(after, x, y);
    ASSERT_GE(was[0], 60); // room for the drag to show
    // Red dragged to the slider's left end; green and blue as the popup
    // found them (the swatch's colour).
    EXPECT_LT(is[0], 20);
    EXPECT_EQ(is[1], was[1]);
    EXPECT_EQ(is[2], was[2]);
    if (testing::Test::HasFailure())
        std::cout << outcome.output;
}

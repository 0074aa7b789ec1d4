// The names in the outliner and the layer list as a user reads them: written
// at the panels' text size, not in the 7-point glyph cells. Each name's
// height is the run of pixel rows, within its row band, that hold a pixel
// brighter than the panel (any channel above 120) right of the glyphs.

#include "capture_pixels.h"
#include "e2e_run.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>

namespace {

// The rows of pixels between the lowest and the highest bright one in the
// band of row r (18 points each, from the frame's top), from x0 to the
// frame's right edge less 20.
int InkHeight(const LRV_Image& image, const float frame[4], int r, float x0)
{
    int low = 1 << 30, high = -1;
    const float top = frame[3] - 18.0f * float(r);
    for (float y = top - 18; y < top; ++y)
        for (float x = x0; x < frame[2] - 20; ++x) {
            const uint8_t* p = PixelAt(image, x, y);
            if (std::max({p[0], p[1], p[2]}) > 120) {
                low = std::min(low, int(y));
                high = std::max(high, int(y));
            }
        }
    return high < 0 ? 0 : high - low + 1;
}

} // namespace

TEST(SideViewText, NamesAreWrittenAtThePanelsTextSize)
{
    const std::string file = (FreshTestDir("side_view_text") / "side_view_text.txt").string();
    {
        std::ofstream out(file);
        out << "setup fixture outline vox/outline.vox\n"
               "args vox/outline.vox\n"
               "point graph 7 9\n" // unfolds the root
               "frame graph\n"
               "frame sceneLayer\n"
               "capture names.png\n"
               "expect exit 0\n";
    }
    const E2E_Outcome outcome = RunCheckedE2ECase("side_view_text", file);
    float graph[4], layers[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "graph", graph)) << outcome.output;
    ASSERT_TRUE(ReadFrame(outcome.output, "sceneLayer", layers)) << outcome.output;
    LRV_Image image;
    ASSERT_TRUE(ReadPNG((outcome.folder + "names.png").c_str(), &image));
    ASSERT_GE(image.bytesPerPixel, 3);

    // The outliner's rows <root> and g (names with letters above or below
    // the x-height, after the glyph columns); the layer list's first rows
    // (digits, after its two columns). At 7 points they are 4 pixels high.
    const struct {
        const char* view;
        const float* frame;
        int row;
        float nameStart; // points right of the frame's left edge
    } cases[] = {
        {"graph", graph, 0, 30}, {"graph", graph, 2, 40},
        {"sceneLayer", layers, 0, 24}, {"sceneLayer", layers, 1, 24},
    };
    for (const auto& c : cases) {
        const int height = InkHeight(image, c.frame, c.row, c.frame[0] + c.nameStart);
        EXPECT_GE(height, 8) << c.view << " row " << c.row;
    }
    if (testing::Test::HasFailure())
        std::cout << outcome.output;
}

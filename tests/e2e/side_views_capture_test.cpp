// The outliner as a user sees it: the rows of the "outline" fixture captured
// with g folded and unfolded. Each row's brightest pixel tells its role: the
// open group's row draws in 0xff14c8ff (red channel 255), its children in
// grey 160, the rows below them in grey 90 (glyphs) and 100 (names); a row
// left empty shows the panel's background.

#include "capture_pixels.h"
#include "e2e_run.h"

#include "base/image.h"
#include "base/png.h"
#include "scene/layer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

enum class Row { Open, Child, Other, Empty };

const char* Name(Row r)
{
    switch (r) {
    case Row::Open:
        return "open";
    case Row::Child:
        return "child";
    case Row::Other:
        return "other";
    default:
        return "empty";
    }
}

Row Classify(int brightest)
{
    if (brightest >= 250)
        return Row::Open;
    if (brightest >= 150 && brightest <= 170)
        return Row::Child;
    if (brightest >= 80 && brightest <= 110)
        return Row::Other;
    return brightest < 60 ? Row::Empty : Row::Open; // anything else fails the comparison below
}

// Runs captures/<name>.txt and checks its expectations.
E2E_Outcome RunCaptureCase(const std::string& name)
{
    const std::string file = std::string(QD_E2E_CAPTURES_DIR) + "/" + name + ".txt";
    return RunCheckedE2ECase(name, file);
}

// The role of each of the first rows, read from the brightest channel over
// the row's band (18 points from the frame's top) left of the layer bars.
std::vector<Row> ReadRows(const LRV_Image& image, const float frame[4], int count)
{
    std::vector<Row> rows;
    const int top = image.height - int(frame[3]);
    for (int r = 0; r < count; ++r) {
        int brightest = 0;
        for (int y = top + 18 * r; y < top + 18 * (r + 1); ++y)
            for (int x = int(frame[0]) + 4; x < int(frame[2]) - 20; ++x) {
                const uint8_t* p = image.pixels + (size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.bytesPerPixel);
                brightest = std::max({brightest, int(p[0]), int(p[1]), int(p[2])});
            }
        rows.push_back(Classify(brightest));
    }
    return rows;
}

std::string Text(const std::vector<Row>& rows)
{
    std::string s;
    for (Row r : rows)
        s += std::string(Name(r)) + " ";
    return s;
}

} // namespace

TEST(SideViewsCapture, AFoldedGroupShowsNoDescendants)
{
    const E2E_Outcome outcome = RunCaptureCase("outliner_rows");
    ASSERT_FALSE(HasFailure()) << outcome.output;

    float frame[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "graph", frame)) << outcome.output;
    ASSERT_GE(frame[3] - frame[1], 10 * 18);

    using enum Row;
    const struct {
        const char* capture;
        std::vector<Row> rows;
    } cases[] = {
        // <root>, a, g (folded), b, c, d.
        {"folded.png", {Open, Child, Child, Child, Child, Child, Empty, Empty, Empty, Empty}},
        // <root>, a, g, g0, g1, b, c, d.
        {"unfolded.png", {Open, Child, Child, Other, Other, Child, Child, Child, Empty, Empty}},
    };
    for (const auto& c : cases) {
        LRV_Image image;
        ASSERT_TRUE(ReadPNG((outcome.folder + c.capture).c_str(), &image)) << c.capture;
        ASSERT_GE(image.bytesPerPixel, 3);
        EXPECT_EQ(Text(ReadRows(image, frame, int(c.rows.size()))), Text(c.rows)) << c.capture;
    }
}

TEST(SideViewsCapture, ARightClickMakesTheLayerCurrentAndOverTheColumnsOpensItsColour)
{
    const E2E_Outcome outcome = RunCaptureCase("layer_list_popup");
    ASSERT_FALSE(HasFailure()) << outcome.output;

    float list[4], popup[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "sceneLayer", list)) << outcome.output;
    ASSERT_TRUE(ReadFrame(outcome.output, "popup_col", popup)) << outcome.output;
    // Its top-left corner at left + 44 on the top of row 3, kept inside the
    // 1200-point window.
    const float width = popup[2] - popup[0];
    EXPECT_FLOAT_EQ(popup[0], std::min(list[0] + 44, 1200 - width));
    EXPECT_FLOAT_EQ(popup[3], list[3] - 3 * 18);

    LRV_Image name, colour;
    ASSERT_TRUE(ReadPNG((outcome.folder + "name.png").c_str(), &name));
    ASSERT_TRUE(ReadPNG((outcome.folder + "popup.png").c_str(), &colour));
    ASSERT_GE(name.bytesPerPixel, 3);
    ASSERT_GE(colour.bytesPerPixel, 3);
    // The current row's name area (from left + 20) is filled grey 80, the
    // others are not; the popup covers it from left + 40.
    auto filled = [&](const LRV_Image& image, int row) {
        const uint8_t* p = PixelAt(image, list[0] + 30, list[3] - 18 * float(row) - 9);
        return p[0] == 80 && p[1] == 80 && p[2] == 80;
    };
    EXPECT_TRUE(filled(name, 2));
    EXPECT_FALSE(filled(name, 3));
    EXPECT_TRUE(filled(colour, 3));
    EXPECT_FALSE(filled(colour, 2));
    // The popup's box shows layer 3's colour (the setting it is bound to) in
    // a swatch; before, that place shows the list.
    const LRV_RGBA8 layer3 = DefaultLayerColour(3);
    EXPECT_GT(CountColour(colour, popup, layer3), 500);
    EXPECT_LT(CountColour(name, popup, layer3), 100);
}

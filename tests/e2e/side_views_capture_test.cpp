// The outliner as a user sees it: the rows of the "outline" fixture captured
// with g folded and unfolded. Each row's brightest pixel tells its role: the
// open group's row draws in 0xff14c8ff (red channel 255), its children in
// grey 160, the rows below them in grey 90 (glyphs) and 100 (names); a row
// left empty shows the panel's background.

#include "e2e_run.h"

#include "base/image.h"
#include "base/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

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
    const std::string file = std::string(QD_E2E_CAPTURES_DIR) + "/outliner_rows.txt";
    E2E_Script script;
    ASSERT_TRUE(script.Load(file));
    const E2E_Outcome outcome = RunE2ECase("outliner_rows", file);
    CheckE2EExpectations(script, outcome);
    ASSERT_FALSE(HasFailure()) << outcome.output;

    const std::string prefix = "e2e: frame graph";
    const size_t at = outcome.output.find(prefix);
    ASSERT_NE(at, std::string::npos) << outcome.output;
    std::istringstream numbers(outcome.output.substr(at + prefix.size()));
    float frame[4];
    ASSERT_TRUE(numbers >> frame[0] >> frame[1] >> frame[2] >> frame[3]);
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

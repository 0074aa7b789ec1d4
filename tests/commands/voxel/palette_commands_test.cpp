// The palette words through console lines: colour choice, the palette
// selection, the undoable colour edits with their merging, the whole-palette
// operations and the palette files (through a plug-in that hands over a
// picture made here).

#include "console_fixture.h"

#include "base/colour.h"
#include "base/image.h"
#include "commands/voxel/colour_edits.h"
#include "commands/voxel/palette_files.h"
#include "commands/voxel/palette_select.h"
#include "editor/plugin.h"
#include "editor/view_attribute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

// Shows colour b at a's position and a at b's.
void ExchangePositions(QD_Palette& p, int a, int b)
{
    std::swap(p.indexMap[size_t(a)], p.indexMap[size_t(b)]);
    p.ValidateMap();
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> v(size_t(last - first + 1));
    std::iota(v.begin(), v.end(), first);
    return v;
}

// ---------------------------------------------------------------- index

struct IndexCase {
    const char* line;
    int currentPosition; // where the current colour is shown
    int chosenPosition;  // 0: the line fails
};

void PrintTo(const IndexCase& c, std::ostream* os)
{
    *os << c.line << " from position " << c.currentPosition;
}

class IndexLine : public ConsoleTest, public testing::WithParamInterface<IndexCase> {};

// Under a display order that differs from index order (position 5 shows
// colour 9 and the reverse), index names positions.
TEST_P(IndexLine, ChoosesTheColourAtAPosition)
{
    const IndexCase& c = GetParam();
    ExchangePositions(Palette(), 5, 9);
    G().m_colorIndex = Palette().ColourAt(c.currentPosition);
    G().m_paletteSelection = {3, 4};
    EventLog log;
    EXPECT_EQ(Run(c.line), c.chosenPosition != 0);
    if (c.chosenPosition == 0) {
        EXPECT_EQ(G().m_colorIndex, Palette().ColourAt(c.currentPosition));
        EXPECT_EQ(log.Count(QD_EventKind::Palette), 0);
        return;
    }
    const int colour = Palette().ColourAt(c.chosenPosition);
    EXPECT_EQ(G().m_colorIndex, colour);
    EXPECT_EQ(G().m_paletteSelection, std::vector<int>{colour});
    EXPECT_EQ(log.Count(QD_EventKind::Palette, QD_PaletteChange::Selection), 1);
    EXPECT_TRUE(env->m_history.undo.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexLine,
                         testing::Values(IndexCase{"index 5", 1, 5}, IndexCase{"index 9", 1, 9},
                                         IndexCase{"index 255", 1, 255}, IndexCase{"index 0", 1, 0},
                                         IndexCase{"index 256", 1, 0}, IndexCase{"index", 1, 0},
                                         IndexCase{"index -1", 10, 9}, IndexCase{"index -1", 1, 0},
                                         IndexCase{"index -2", 4, 5}, IndexCase{"index -2", 255, 0}));

// ---------------------------------------------------------------- pal_sel

TEST_F(ConsoleTest, PaletteSelectionWords)
{
    G().m_colorIndex = 7;
    EXPECT_TRUE(Run("pal_sel all"));
    EXPECT_EQ(G().m_paletteSelection, Range(1, 255));
    EXPECT_TRUE(Run("pal_sel INV"));
    EXPECT_TRUE(G().m_paletteSelection.empty());
    EXPECT_TRUE(Run("pal_sel inv"));
    EXPECT_EQ(G().m_paletteSelection, Range(1, 255));
    G().m_paletteSelection = {3, 250};
    EXPECT_TRUE(Run("pal_sel inv"));
    EXPECT_EQ(G().m_paletteSelection.size(), 253u);
    EXPECT_TRUE(Run("pal_sel none"));
    EXPECT_EQ(G().m_paletteSelection, std::vector<int>{7});
    EXPECT_FALSE(Run("pal_sel more"));
    EXPECT_FALSE(Run("pal_sel"));
    EXPECT_FALSE(Run("pal_sel flag")); // no model open
    EXPECT_TRUE(env->m_history.undo.empty());
}

// The grid's marked cells are display positions; the selection holds the
// colours shown there, and the grid's current cell names the current colour.
TEST_F(ConsoleTest, PaletteSelectionFromTheGrid)
{
    ExchangePositions(Palette(), 4, 40);
    grid->flags[3] = grid->flags[4] = 1;
    grid->selected = 4;
    EXPECT_TRUE(Run("pal_sel sel"));
    EXPECT_EQ(G().m_paletteSelection, (std::vector<int>{3, 40}));
    EXPECT_EQ(G().m_colorIndex, 40);
    // Nothing marked: the current colour alone.
    std::fill(std::begin(grid->flags), std::end(grid->flags), 0);
    EXPECT_TRUE(Run("pal_sel sel"));
    EXPECT_EQ(G().m_paletteSelection, std::vector<int>{40});
    // The observers mark the selection back on the grid.
    EXPECT_EQ(grid->flags[4], 1);
    EXPECT_EQ(grid->selected, 4);
}

// The colours the open model uses: m = 0 replaces, m > 0 adds, m < 0 removes.
TEST_F(ConsoleTest, PaletteSelectionOfTheModelsColours)
{
    Open(MakeScene({MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}, {1, 0, 0}}, 3)),
                    MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 9))}));
    EXPECT_FALSE(Run("pal_sel flag")); // a group is open
    Open(MakeScene({MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}, {1, 0, 0}}, 3))}));
    ASSERT_TRUE(Doc().IsShapeOpen());
    G().m_paletteSelection = {7};
    EXPECT_TRUE(Run("pal_sel flag"));
    EXPECT_EQ(G().m_paletteSelection, std::vector<int>{3});
    G().m_paletteSelection = {7};
    EXPECT_TRUE(Run("pal_sel flag 1"));
    EXPECT_EQ(G().m_paletteSelection, (std::vector<int>{3, 7}));
    EXPECT_TRUE(Run("pal_sel flag -1"));
    EXPECT_EQ(G().m_paletteSelection, std::vector<int>{7});
}

// copy_region keeps colours with their positions; paste_region puts them back
// at those positions, whatever colours are shown there now.
TEST_F(ConsoleTest, PaletteRegionCopyAndPaste)
{
    EXPECT_FALSE(Run("pal paste_region")); // nothing stored
    SetColour(3, LRV_RGBA8(1, 2, 3));
    SetColour(4, LRV_RGBA8(4, 5, 6));
    G().m_paletteSelection = {4, 3};
    EXPECT_TRUE(Run("pal_sel copy_region"));
    ExchangePositions(Palette(), 3, 30);
    EXPECT_TRUE(Run("pal paste_region"));
    EXPECT_TRUE(SameRgb(Colour(4), LRV_RGBA8(4, 5, 6)));
    EXPECT_TRUE(SameRgb(Colour(30), LRV_RGBA8(1, 2, 3))); // shown at position 3 now
    EXPECT_EQ(G().m_paletteSelection, (std::vector<int>{4, 30}));
    EXPECT_EQ(UndoCount(), 1u);
}

// ---------------------------------------------------------------- colour edits

TEST_F(ConsoleTest, RgbRecoloursTheCurrentColourOrTheSelection)
{
    const QD_Palette before = Palette();
    G().m_colorIndex = 5;
    EXPECT_TRUE(Run("rgb 255 0 0"));
    for (int c = 1; c < 256; ++c)
        ASSERT_TRUE(SameRgb(Colour(c), c == 5 ? LRV_RGBA8(255, 0, 0) : before.colours[size_t(c)])) << c;
    EXPECT_EQ(UndoCount(), 1u);

    // Three selected colours, recoloured twice: one undo step back to the
    // colours from before the first.
    env->m_history.Clear();
    const QD_Palette middle = Palette();
    G().m_paletteSelection = {10, 11, 12};
    EXPECT_TRUE(Run("rgb #ff8000"));
    EXPECT_TRUE(Run("rgb 1, 2, 3"));
    EXPECT_EQ(UndoCount(), 1u);
    for (int c : {10, 11, 12})
        EXPECT_TRUE(SameRgb(Colour(c), LRV_RGBA8(1, 2, 3)));
    EXPECT_TRUE(Run("cmd undo"));
    EXPECT_TRUE(Palette().Equals(middle));
    // Another list does not merge.
    EXPECT_TRUE(Run("rgb 9 9 9"));
    G().m_paletteSelection = {10};
    EXPECT_TRUE(Run("rgb 8 8 8"));
    EXPECT_EQ(UndoCount(), 2u);
    EXPECT_FALSE(Run("rgb"));
    EXPECT_FALSE(Run("rgb 8 8 8")); // no change, nothing recorded
    EXPECT_EQ(UndoCount(), 2u);
}

struct ChannelCase {
    const char* line;
    LRV_RGBA8 before;
    LRV_RGBA8 after; // equal to before: the line changes nothing and fails
};

void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.line;
}

class ChannelLine : public ConsoleTest, public testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelLine, ChangesTheChannel)
{
    const ChannelCase& c = GetParam();
    SetColour(20, c.before);
    G().m_colorIndex = 20;
    const QD_Palette before = Palette();
    const bool changes = !SameRgb(c.before, c.after);
    EXPECT_EQ(Run(c.line), changes);
    EXPECT_TRUE(SameRgb(Colour(20), c.after)) << int(Colour(20).r) << " " << int(Colour(20).g) << " "
                                              << int(Colour(20).b);
    EXPECT_EQ(UndoCount(), changes ? 1u : 0u);
    if (changes) {
        EXPECT_TRUE(Run("cmd undo"));
        EXPECT_TRUE(Palette().Equals(before));
    }
}

// Pure hues convert to HSV and back without loss: red (200, 0, 0) is hue 0,
// green (0, 200, 0) hue 120, both with saturation 255 and value 200.
LRV_RGBA8 Hsv(int h, int s, int v)
{
    return LRV_HSV(h, s, v).ToRGBA8();
}

constexpr LRV_RGBA8 kRed{200, 0, 0, 255};
constexpr LRV_RGBA8 kGreen{0, 200, 0, 255};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelLine,
    testing::Values(ChannelCase{"pal_set r 5", {200, 10, 10, 255}, {5, 10, 10, 255}},
                    ChannelCase{"pal_set g -5", {200, 10, 10, 255}, {200, 0, 10, 255}},
                    ChannelCase{"pal_set b 300", {200, 10, 10, 255}, {200, 10, 255, 255}},
                    ChannelCase{"pal_set h 400", kRed, Hsv(40, 255, 200)},
                    ChannelCase{"pal_set s 200", {90, 90, 90, 255}, {90, 90, 90, 255}}, // greys stay grey
                    ChannelCase{"pal_set s 100", kGreen, Hsv(120, 100, 200)},
                    ChannelCase{"pal_set v 100", kGreen, Hsv(120, 255, 100)},
                    ChannelCase{"pal_set r 200", {200, 10, 10, 255}, {200, 10, 10, 255}},
                    ChannelCase{"pal_set q 1", {200, 10, 10, 255}, {200, 10, 10, 255}},
                    ChannelCase{"pal_add r 100", {200, 10, 10, 255}, {255, 10, 10, 255}},
                    ChannelCase{"pal_add rgb -20", {200, 10, 30, 255}, {180, 0, 10, 255}},
                    ChannelCase{"pal_add r 2147483647", {200, 10, 10, 255}, {255, 10, 10, 255}},
                    ChannelCase{"pal_add r 10", {255, 10, 10, 255}, {255, 10, 10, 255}},
                    ChannelCase{"pal_add r 0", {200, 10, 10, 255}, {200, 10, 10, 255}},
                    ChannelCase{"pal_add h 370", kRed, Hsv(10, 255, 200)},
                    ChannelCase{"pal_add h -2147483647", kRed, Hsv(233, 255, 200)},
                    ChannelCase{"pal_add s 10", {90, 90, 90, 255}, {90, 90, 90, 255}},
                    ChannelCase{"pal_add v -50", kGreen, Hsv(120, 255, 150)},
                    ChannelCase{"pal_mul rgb 0.5", {201, 100, 3, 255}, {100, 50, 1, 255}},
                    ChannelCase{"pal_mul rgb 1e30", {201, 100, 0, 255}, {255, 255, 0, 255}},
                    ChannelCase{"pal_mul rgb -2", {201, 100, 3, 255}, {201, 100, 3, 255}}, // below 0: refused
                    ChannelCase{"pal_add r 10 20", {200, 10, 10, 255}, {200, 10, 10, 255}}, // left over: refused
                    ChannelCase{"pal_set r 4294967296", {200, 10, 10, 255}, {200, 10, 10, 255}},
                    ChannelCase{"pal_set r 300", {20, 10, 10, 255}, {255, 10, 10, 255}}, // clamped (logged)
                    ChannelCase{"pal_mul v 0.5", kGreen, Hsv(120, 255, 100)},
                    ChannelCase{"pal_mul rgb 1", {201, 100, 3, 255}, {201, 100, 3, 255}},
                    ChannelCase{"pal_mul r 0.5", {201, 100, 3, 255}, {201, 100, 3, 255}}));

// Reds 200 and 100, +100 then -10 in one merged step: each colour ends where
// running the two edits in turn leaves it (255 and 190), and one undo brings
// both back.
TEST_F(ConsoleTest, MergedAddsEndWhereTheEditsInTurnEnd)
{
    SetColour(30, LRV_RGBA8(200, 0, 0));
    SetColour(31, LRV_RGBA8(100, 0, 0));
    G().m_paletteSelection = {30, 31};
    EXPECT_TRUE(Run("pal_add r 100"));
    auto* first = static_cast<QD_CMD_PaletteAddColor*>(env->m_history.undo.back().get());
    EXPECT_EQ(first->m_value, 100); // the largest change made (red 100 to 200)
    EXPECT_TRUE(Run("pal_add r -10"));
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(Colour(30).r, 245);
    EXPECT_EQ(Colour(31).r, 190);
    EXPECT_TRUE(Run("cmd undo"));
    EXPECT_EQ(Colour(30).r, 200);
    EXPECT_EQ(Colour(31).r, 100);
    EXPECT_TRUE(Run("cmd redo"));
    EXPECT_EQ(Colour(30).r, 245);
    EXPECT_EQ(Colour(31).r, 190);
}

TEST_F(ConsoleTest, AddsThatCancelOutLeaveNoHistoryEntry)
{
    SetColour(30, LRV_RGBA8(200, 0, 0));
    G().m_colorIndex = 30;
    EXPECT_TRUE(Run("pal_add r 100"));
    EXPECT_EQ(static_cast<QD_CMD_PaletteAddColor*>(env->m_history.undo.back().get())->m_value, 55);
    EXPECT_TRUE(Run("pal_add r -10"));
    EXPECT_TRUE(Run("pal_add g 10")); // another channel: its own step
    EXPECT_EQ(UndoCount(), 2u);
    EXPECT_TRUE(Run("pal_add g -10"));
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_TRUE(Run("cmd undo"));
    EXPECT_EQ(Colour(30).r, 200);
}

// Two halvings merge into one factor 0.25 applied to the colours from before
// the first (the same bytes as one quartering).
TEST_F(ConsoleTest, MergedProductsApplyToTheFirstColours)
{
    SetColour(40, LRV_RGBA8(203, 101, 7));
    G().m_colorIndex = 40;
    EXPECT_TRUE(Run("pal_mul rgb 0.5"));
    EXPECT_TRUE(Run("pal_mul rgb 0.5"));
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_FLOAT_EQ(static_cast<QD_CMD_PaletteMulColor*>(env->m_history.undo.back().get())->m_value, 0.25f);
    EXPECT_TRUE(SameRgb(Colour(40), LRV_RGBA8(50, 25, 1)));
    EXPECT_TRUE(Run("pal_mul rgb 4"));
    EXPECT_TRUE(env->m_history.undo.empty()); // the run cancelled out
    EXPECT_TRUE(SameRgb(Colour(40), LRV_RGBA8(203, 101, 7)));
}

// ---------------------------------------------------------------- pal

TEST_F(ConsoleTest, PalPresetsFollowTheDisplayOrder)
{
    ExchangePositions(Palette(), 1, 200);
    EXPECT_TRUE(Run("pal bw"));
    EXPECT_TRUE(SameRgb(Colour(Palette().ColourAt(1)), LRV_RGBA8(255, 255, 255)));
    EXPECT_TRUE(SameRgb(Colour(200), LRV_RGBA8(255, 255, 255)));
    EXPECT_TRUE(SameRgb(Colour(Palette().ColourAt(255)), LRV_RGBA8(1, 1, 1)));
    EXPECT_EQ(Colour(0), LRV_RGBA8(0, 0, 0, 0));

    EXPECT_TRUE(Run("pal mac"));
    const QD_Palette d = DefaultPalette();
    for (int p = 1; p < 256; ++p)
        ASSERT_TRUE(SameRgb(Colour(Palette().ColourAt(p)), d.colours[size_t(p)])) << p;
    EXPECT_FALSE(Run("pal mac")); // nothing changes
    EXPECT_TRUE(Run("pal fill 7 8 9"));
    for (int c = 1; c < 256; ++c)
        ASSERT_TRUE(SameRgb(Colour(c), LRV_RGBA8(7, 8, 9))) << c;
    EXPECT_FALSE(Run("pal fill"));
    EXPECT_TRUE(Run("pal set 1 #102030"));
    EXPECT_TRUE(SameRgb(Colour(200), LRV_RGBA8(16, 32, 48)));
    EXPECT_FALSE(Run("pal set 1"));
    G().m_paletteSelection = {3, 4};
    EXPECT_TRUE(Run("pal rgb 1 1 1"));
    EXPECT_TRUE(SameRgb(Colour(3), LRV_RGBA8(1, 1, 1)));
    EXPECT_TRUE(SameRgb(Colour(4), LRV_RGBA8(1, 1, 1)));
    EXPECT_EQ(UndoCount(), 5u); // pal is never merged
    EXPECT_TRUE(Run("pal reset"));
    EXPECT_EQ(Palette().ColourAt(1), 1);
    EXPECT_TRUE(SameRgb(Colour(200), LRV_RGBA8(16, 32, 48)));
    EXPECT_FALSE(Run("pal reset"));
    EXPECT_FALSE(Run("pal nonsense"));
    EXPECT_EQ(UndoCount(), 6u);
}

// Colours no model uses: selected without a colour, recoloured with one.
TEST_F(ConsoleTest, PalMaskFindsTheUnusedColours)
{
    Open(MakeScene({MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 3)),
                    MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}, {1, 1, 1}}, 200))}));
    std::vector<int> unused;
    for (int c = 1; c < 256; ++c)
        if (c != 3 && c != 200)
            unused.push_back(c);
    // The selection changes, the palette does not: the line is done, and
    // nothing is recorded.
    EXPECT_TRUE(Run("pal mask"));
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(G().m_paletteSelection, unused);
    const QD_Palette before = Palette();
    EXPECT_TRUE(Run("pal mask 0 0 0"));
    EXPECT_EQ(UndoCount(), 1u);
    for (int c = 1; c < 256; ++c)
        ASSERT_TRUE(SameRgb(Colour(c), c == 3 || c == 200 ? before.colours[size_t(c)] : LRV_RGBA8(0, 0, 0))) << c;
}

// A gradient over the grid cells between two positions; a grid without
// columns or rows is refused.
TEST_F(ConsoleTest, PalGradFillsGridCells)
{
    EXPECT_TRUE(Run("pal grad 4 2 1 4 0 0 0 255 255 255"));
    EXPECT_TRUE(SameRgb(Colour(1), LRV_RGBA8(0, 0, 0)));
    EXPECT_TRUE(SameRgb(Colour(4), LRV_RGBA8(255, 255, 255)));
    EXPECT_TRUE(SameRgb(Colour(2), LRV_RGBA8(85, 85, 85)));
    EXPECT_TRUE(SameRgb(Colour(5), DefaultPalette().colours[5]));
    EXPECT_TRUE(Run("pal grad 4 2 5 6 9 9 9 9 9 9"));
    EXPECT_TRUE(SameRgb(Colour(5), LRV_RGBA8(9, 9, 9)));
    EXPECT_TRUE(SameRgb(Colour(6), LRV_RGBA8(9, 9, 9)));
    for (const char* line : {"pal grad 0 0 1 2 0 0 0 255 255 255", "pal grad 0 4 1 2 0 0 0 255 255 255",
                             "pal grad 4 -1 1 2 0 0 0 255 255 255", "pal grad 4 2 1 2 0 0 0 255 255"})
        EXPECT_FALSE(Run(line)) << line;
    EXPECT_EQ(UndoCount(), 2u);
}

struct SwapCase {
    const char* line;
    std::vector<int> selected;   // colour indices (identity order)
    bool changes;                // false: the line fails (refused, or nothing moved)
    std::vector<int> shownAfter; // colours at positions 1.. (the rest unmoved)
};

void PrintTo(const SwapCase& c, std::ostream* os)
{
    *os << c.line;
}

class PalSwap : public ConsoleTest, public testing::WithParamInterface<SwapCase> {};

TEST_P(PalSwap, MovesTheSelectedColoursInTheGrid)
{
    const SwapCase& c = GetParam();
    G().m_paletteSelection = c.selected;
    const QD_Palette before = Palette();
    EXPECT_EQ(Run(c.line), c.changes);
    for (int c2 = 0; c2 < 256; ++c2)
        ASSERT_TRUE(SameRgb(Colour(c2), before.colours[size_t(c2)])); // colours stay
    for (size_t p = 0; p < c.shownAfter.size(); ++p)
        EXPECT_EQ(Palette().ColourAt(int(p) + 1), c.shownAfter[p]) << "position " << p + 1;
    EXPECT_EQ(G().m_paletteSelection, c.selected); // the same colours stay selected
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalSwap,
    testing::Values(
        // One cell right: the leading cell moves first.
        SwapCase{"pal swap 8 32 1 2", {1, 2}, true, {3, 1, 2, 4}},
        // One row up (8 positions on), then back down.
        SwapCase{"pal swap 8 32 9 1", {9, 10}, true, {9, 10, 3, 4, 5, 6, 7, 8, 1, 2, 11}},
        // Left from the first column: nothing can move there.
        SwapCase{"pal swap 8 32 2 1", {1}, false, {1, 2}},
        // Past the last position 255.
        SwapCase{"pal swap 8 32 1 9", {250}, false, {1}}, SwapCase{"pal swap 8 32 1 1", {1}, false, {1}},
        SwapCase{"pal swap 0 32 1 2", {1}, false, {1}}, SwapCase{"pal swap 8 0 1 2", {1}, false, {1}},
        SwapCase{"pal swap 8 32 1", {1}, false, {1}}));

// The last key given is the primary order; ties keep the earlier key's order.
TEST_F(ConsoleTest, PalSortOrdersByKeys)
{
    EXPECT_TRUE(Run("pal sort -h v"));
    for (int p = 1; p < 255; ++p) {
        LRV_HSV a, b;
        a.FromRGBA8(Colour(Palette().ColourAt(p)));
        b.FromRGBA8(Colour(Palette().ColourAt(p + 1)));
        ASSERT_LE(a.value, b.value) << p;
    }
    // Only the selected colours' positions when more than one is selected.
    EXPECT_TRUE(Run("pal reset"));
    SetColour(10, LRV_RGBA8(0, 0, 50));
    SetColour(20, LRV_RGBA8(0, 0, 20));
    SetColour(30, LRV_RGBA8(0, 0, 90));
    G().m_paletteSelection = {30, 10, 20};
    EXPECT_TRUE(Run("pal sort b"));
    EXPECT_EQ(Palette().ColourAt(10), 20);
    EXPECT_EQ(Palette().ColourAt(20), 10);
    EXPECT_EQ(Palette().ColourAt(30), 30);
    EXPECT_EQ(Palette().ColourAt(11), 11);
    EXPECT_TRUE(Run("pal sort -b"));
    EXPECT_EQ(Palette().ColourAt(10), 30);
    EXPECT_EQ(Palette().ColourAt(30), 20);
    EXPECT_FALSE(Run("pal sort x")); // no key: nothing moves
}

// ---------------------------------------------------------------- palette files

LRV_Image Picture(int w, int h, int format, const std::function<LRV_RGBA8(int)>& pixel)
{
    LRV_Image image;
    image.Reset(w, h, format);
    for (int k = 0; k < w * h; ++k) {
        const LRV_RGBA8 c = pixel(k);
        uint8_t* p = image.pixels + k * image.bytesPerPixel;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        if (image.bytesPerPixel == 4)
            p[3] = 7;
    }
    return image;
}

TEST(PaletteFromImage, FillsPositionsFromPixels)
{
    const LRV_RGBA8 grey(75, 75, 75, 255);
    QD_DisplayTable t;
    // A strip of 256 pixels: positions 1..255 from its first 255 pixels.
    ASSERT_TRUE(PaletteFromImage(Picture(16, 16, LRV_IMAGE_RGB8, [](int k) { return LRV_RGBA8(k, 1, 2); }), t));
    for (int p = 1; p < 256; ++p)
        ASSERT_EQ(t[size_t(p)], LRV_RGBA8(uint8_t(p - 1), 1, 2, 255)) << p;
    EXPECT_EQ(t[0], LRV_RGBA8(0, 0, 0, 0));
    // Three RGBA pixels: three positions, the rest grey.
    ASSERT_TRUE(PaletteFromImage(Picture(3, 1, LRV_IMAGE_RGBA8, [](int k) { return LRV_RGBA8(9, k, 9); }), t));
    EXPECT_EQ(t[3], LRV_RGBA8(9, 2, 9, 255));
    EXPECT_EQ(t[4], grey);
    // A larger picture: its distinct colours in pixel order.
    ASSERT_TRUE(
        PaletteFromImage(Picture(32, 32, LRV_IMAGE_RGB8, [](int k) { return LRV_RGBA8(uint8_t(k / 3), 0, 0); }),
                         t));
    for (int p = 1; p < 256; ++p)
        ASSERT_EQ(t[size_t(p)], LRV_RGBA8(uint8_t(p - 1), 0, 0, 255)) << p;
    // Few distinct colours: the rest stays grey.
    ASSERT_TRUE(PaletteFromImage(Picture(20, 20, LRV_IMAGE_RGB8, [](int k) { return LRV_RGBA8(k % 2, 0, 0); }), t));
    EXPECT_EQ(t[2], LRV_RGBA8(1, 0, 0, 255));
    EXPECT_EQ(t[3], grey);
    // No 8-bit colour picture: refused.
    for (int format : {int(LRV_IMAGE_GREY8), int(LRV_IMAGE_RGB16), int(LRV_IMAGE_RGBA16), int(LRV_IMAGE_RGB32F)}) {
        LRV_Image other;
        other.Reset(4, 4, format);
        EXPECT_FALSE(PaletteFromImage(other, t)) << format;
    }
    EXPECT_FALSE(PaletteFromImage(LRV_Image(), t));
}

TEST(PaletteStrip, HoldsTheDisplayOrderAndAnEmptyLastPixel)
{
    QD_Palette p;
    p.LoadDefault();
    ExchangePositions(p, 1, 2);
    LRV_Image image;
    PaletteStrip(p, image);
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 1);
    ASSERT_EQ(image.format, LRV_IMAGE_RGBA8);
    auto pixel = [&](int i) {
        const uint8_t* q = image.pixels + 4 * i;
        return LRV_RGBA8(q[0], q[1], q[2], q[3]);
    };
    EXPECT_EQ(pixel(0), p.colours[2]);
    EXPECT_EQ(pixel(1), p.colours[1]);
    EXPECT_EQ(pixel(254), p.colours[255]);
    EXPECT_EQ(pixel(255), LRV_RGBA8(0, 0, 0, 0));
}

// A plug-in that hands over a picture made by the test.
class PicturePlugin : public QD_Plugin {
public:
    bool ImportImage(const char* path, const char*, LRV_Image* out) override
    {
        if (std::string(path) != "pal/in.png")
            return false;
        *out = picture;
        return true;
    }
    static inline LRV_Image picture;
};

class PaletteImport : public ConsoleTest {
protected:
    PaletteImport()
    {
        env->m_plugins.Add("png", "png", "PNG", [] { return new PicturePlugin; });
        PicturePlugin::picture = Picture(16, 16, LRV_IMAGE_RGB8, [](int k) { return LRV_RGBA8(k, k, 0); });
    }
};

TEST_F(PaletteImport, WholePaletteOrSelectedColours)
{
    ExchangePositions(Palette(), 1, 2);
    EXPECT_TRUE(Run("i_pal x [[pal/in.png]]"));
    EXPECT_TRUE(SameRgb(Colour(2), LRV_RGBA8(0, 0, 0))); // shown at position 1
    EXPECT_TRUE(SameRgb(Colour(1), LRV_RGBA8(1, 1, 0)));
    EXPECT_TRUE(SameRgb(Colour(255), LRV_RGBA8(254, 254, 0)));
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_TRUE(Run("cmd undo"));
    EXPECT_TRUE(SameRgb(Colour(1), DefaultPalette().colours[1]));

    // "sel" with import_pal_sel: each selected colour takes the picture's
    // colour at its own position; an empty selection records nothing.
    G().m_importPalSel = 1;
    G().m_paletteSelection.clear();
    EXPECT_FALSE(Run("i_pal sel [[pal/in.png]]"));
    EXPECT_EQ(UndoCount(), 0u);
    G().m_paletteSelection = {1, 50};
    EXPECT_TRUE(Run("i_pal SEL [[pal/in.png]]"));
    EXPECT_TRUE(SameRgb(Colour(1), LRV_RGBA8(1, 1, 0)));
    EXPECT_TRUE(SameRgb(Colour(50), LRV_RGBA8(49, 49, 0)));
    EXPECT_TRUE(SameRgb(Colour(51), DefaultPalette().colours[51]));
    // Without the setting "sel" loads everything.
    G().m_importPalSel = 0;
    EXPECT_TRUE(Run("i_pal sel [[pal/in.png]]"));
    EXPECT_TRUE(SameRgb(Colour(51), LRV_RGBA8(50, 50, 0)));
    // The drop on the grid builds the same command.
    auto dropped = MakeImportPaletteCommand("pal/in.png");
    EXPECT_TRUE(static_cast<QD_CMD_ImportPalette&>(*dropped).m_selectionOnly);
}

TEST_F(PaletteImport, FailuresSayWhyAndChangeNothing)
{
    const QD_Palette before = Palette();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("i_pal x [[pal/missing.png]]"));
    PicturePlugin::picture = Picture(4, 4, LRV_IMAGE_RGB16, [](int) { return LRV_RGBA8(); });
    EXPECT_FALSE(Run("i_pal x [[pal/in.png]]"));
    EXPECT_FALSE(Run("i_pal x [[pal/in.tga]]"));
    EXPECT_FALSE(Run("i_pal")); // no word
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to import image : pal/missing.png\n"), std::string::npos);
    EXPECT_NE(out.find("[Error] failed to import image : pal/in.png\n"), std::string::npos);
    EXPECT_NE(out.find("[Error] failed to import image : pal/in.tga\n"), std::string::npos);
    EXPECT_TRUE(Palette().Equals(before));
    EXPECT_EQ(UndoCount(), 0u);

    // Without a path the dialog asks; without a window there is none.
    env->m_window.reset();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("i_pal x"));
    EXPECT_FALSE(Run("o_pal"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Error] failed to get palette name\n[Error] failed to get palette name\n");
}

} // namespace

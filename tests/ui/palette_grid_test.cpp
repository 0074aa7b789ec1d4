#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/palette_grid.h"
#include "ui/window.h"

namespace {

// A palette of 8 x 32 cells of 10 x 10 points (frame 84 x 324 with the inset
// of 2) beside a view named "cmd", in a window without an operating-system
// window. Colour i is (i, 255 - i, 7).
class UIPalette : public testing::Test {
protected:
    void SetUp() override
    {
        auto root = std::make_shared<UI_View>();
        auto pal = std::make_shared<UI_Palette>();
        auto cmd = std::make_shared<UI_View>();
        pal->SetAttributes(LRV_Dict{{"id", "pal"}, {"rect", "0 0 84 324"}, {"onMulti", "multi"},
                                    {"onCopy", "copy"}, {"onSwap", "swap"}, {"onGroup", "group"}});
        cmd->SetAttributes(LRV_Dict{{"id", "cmd"}, {"rect", "200 0 50 20"}});
        root->AddChild(pal);
        root->AddChild(cmd);
        palette = pal.get();
        bar = cmd.get();
        window.SetRoot(root);
        root->Layout(LRV_Rect{0, 0, 400, 324});
        palette->Layout(root->frame);
        bar->Layout(root->frame);
        window.onRunCommand = [this](const std::string& line) {
            commands.push_back(line);
            return true;
        };
        for (int i = 0; i < 256; ++i)
            palette->colours[i] = LRV_RGBA8(uint8_t(i), uint8_t(255 - i), 7);
    }
    // The centre of the cell of a palette index.
    static LRV_Vec2f Cell(int index)
    {
        const int col = (index - 1) % 8, row = (index - 1) / 8;
        return LRV_Vec2f(2 + 10.0f * float(col) + 5, 2 + 10.0f * float(row) + 5);
    }
    OS_MouseState At(int index, int modifiers = 0)
    {
        OS_MouseState m;
        m.position = Cell(index);
        m.modifiers = modifiers;
        return m;
    }
    // Press on one cell, drag over the others, release on the last.
    void Gesture(std::initializer_list<int> cells, int modifiers = 0)
    {
        auto it = cells.begin();
        ASSERT_TRUE(palette->OnLeftDown(At(*it, modifiers)));
        for (++it; it != cells.end(); ++it)
            ASSERT_TRUE(palette->OnLeftDrag(At(*it, modifiers)));
        ASSERT_TRUE(palette->OnLeftUp(At(*(cells.end() - 1), modifiers)));
    }
    std::vector<int> Flagged() const
    {
        std::vector<int> out;
        for (int i = 1; i < 256; ++i)
            if (palette->flags[i])
                out.push_back(i);
        return out;
    }

    UI_OrvWindow window;
    UI_Palette* palette = nullptr;
    UI_View* bar = nullptr;
    std::vector<std::string> commands;
};

TEST_F(UIPalette, DimRoundsToPowersOfTwoWithinTheCellCount)
{
    struct Case {
        const char* dim;
        int cols, rows;
    };
    const Case cases[] = {
        {"8 32", 8, 32}, {"8", 8, 8}, {"10 40", 16, 16}, {"0 0", 1, 1}, {"-5 3", 1, 4},
        {"300 2", 256, 1}, {"100000 100000", 256, 1}, {"1 1000", 1, 256}, {"2147483647", 256, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dim);
        palette->SetAttributes(LRV_Dict{{"dim", c.dim}});
        EXPECT_EQ(palette->cols, c.cols);
        EXPECT_EQ(palette->rows, c.rows);
    }
}

TEST_F(UIPalette, HitIndexFindsCellsAndStaysInRange)
{
    struct Case {
        float x, y;
        int index;
    };
    const Case cases[] = {
        {7, 7, 1},     {81, 7, 8},      {7, 17, 9},      {81, 321, 255}, // top-right: the black texel's cell
        {-50, -50, 1}, {500, 500, 255}, {45, 161, 125},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette->HitIndex(LRV_Vec2f(c.x, c.y)), c.index) << c.x << " " << c.y;
    // A frame no larger than its insets: every point is the first cell.
    for (const LRV_Rect& tiny : {LRV_Rect{0, 0, 4, 4}, LRV_Rect{0, 0, 2, 1}, LRV_Rect{0, 0, -1, -1}}) {
        palette->frame = tiny;
        EXPECT_EQ(palette->HitIndex(LRV_Vec2f(1, 1)), 1);
        EXPECT_EQ(palette->HitIndex(LRV_Vec2f(1e30f, -1e30f)), 1);
    }
}

TEST_F(UIPalette, ClicksAndBoxDragsSelect)
{
    Gesture({10});
    EXPECT_EQ(palette->selected, 10);
    EXPECT_EQ(Flagged(), (std::vector<int>{10}));
    EXPECT_EQ(commands, (std::vector<std::string>{"multi", "multi"})); // at the press and the release

    // Shift adds a box to the selection; moving back shrinks the box again.
    Gesture({1, 10, 2}, OS_MOD_SHIFT);
    EXPECT_EQ(Flagged(), (std::vector<int>{1, 2, 10}));
    EXPECT_EQ(palette->selected, 2);
    // Shift+Alt removes a box.
    Gesture({2, 10}, OS_MOD_SHIFT | OS_MOD_ALT);
    EXPECT_EQ(Flagged(), (std::vector<int>{1}));
    // Caps with Shift is no Shift: a plain select.
    Gesture({20}, OS_MOD_SHIFT | OS_MOD_CAPS);
    EXPECT_EQ(Flagged(), (std::vector<int>{20}));
    // A box from 1 to 18 covers columns 0..1 of rows 0..2.
    Gesture({1, 18});
    EXPECT_EQ(Flagged(), (std::vector<int>{1, 2, 9, 10, 17, 18}));
    // A press during a gesture is ignored.
    ASSERT_TRUE(palette->OnLeftDown(At(3)));
    EXPECT_FALSE(palette->OnLeftDown(At(4)));
    palette->OnLeftUp(At(3));
}

TEST_F(UIPalette, GesturesBuildTheirCommands)
{
    commands.clear();
    Gesture({3, 5}, OS_MOD_CTRL | OS_MOD_SHIFT); // copy 3 onto 5
    EXPECT_EQ(commands, (std::vector<std::string>{"multi", "copy 5 3 252 7", "multi"}));
    EXPECT_EQ(Flagged(), (std::vector<int>{5}));
    EXPECT_EQ(palette->selected, 5);

    commands.clear();
    palette->colours[6] = palette->colours[3];
    Gesture({3, 6}, OS_MOD_CTRL | OS_MOD_SHIFT); // same colour: no command
    EXPECT_EQ(commands, (std::vector<std::string>{"multi", "multi"}));

    commands.clear();
    Gesture({4}, OS_MOD_CTRL); // swap, also onto itself
    EXPECT_EQ(commands, (std::vector<std::string>{"multi", "swap 8 32 4 4", "multi"}));
    commands.clear();
    Gesture({4, 12}, OS_MOD_CTRL);
    EXPECT_EQ(commands[1], "swap 8 32 4 12");

    commands.clear();
    Gesture({7}, OS_MOD_CTRL | OS_MOD_ALT); // group without moving: no command
    EXPECT_EQ(commands, (std::vector<std::string>{"multi", "multi"}));
    commands.clear();
    Gesture({7, 16}, OS_MOD_CTRL | OS_MOD_ALT);
    EXPECT_EQ(commands[1], "group 8 32 7 16 7 248 7 16 239 7");
    EXPECT_EQ(Flagged(), (std::vector<int>{7, 8, 15, 16}));

    // Pick on its own cell keeps the cell's colour and selects the pressed cell.
    commands.clear();
    Gesture({30, 30}, OS_MOD_ALT);
    EXPECT_EQ(commands[1], "copy 30 30 225 7");
    EXPECT_EQ(palette->selected, 30);

    // Without the attributes nothing runs.
    palette->attributes.erase("onMulti");
    palette->attributes.erase("onCopy");
    commands.clear();
    Gesture({1, 2}, OS_MOD_CTRL | OS_MOD_SHIFT);
    EXPECT_TRUE(commands.empty());
}

TEST_F(UIPalette, TheCommandBarShowsTheIndexUnderTheCursor)
{
    window.mouse.SetPosition(Cell(12));
    window.SetHoverView(palette);
    EXPECT_EQ(GetDictValue(bar->attributes, "default"), "index:12");
    window.mouse.SetPosition(Cell(13));
    palette->OnMouseMove(window.mouse);
    EXPECT_EQ(GetDictValue(bar->attributes, "default"), "index:13");
    window.SetHoverView(bar);
    EXPECT_EQ(GetDictValue(bar->attributes, "default"), "console");
    // Back onto the same cell: announced again.
    window.SetHoverView(palette);
    EXPECT_EQ(GetDictValue(bar->attributes, "default"), "index:13");
}

} // namespace

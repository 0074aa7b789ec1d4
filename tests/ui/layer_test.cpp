/*
 * Exercises group sizing and the mouse, key and popup handling of layers. The fixtures load a
 * small layout into a test window, send it synthetic input, and read back layer state, the cursor,
 * command lines that ran and the events that bubbled out unhandled; two plain tests build their
 * views without a window. Layout rects count from the top left, while pointer positions and frames
 * have y upwards, so '0 0 100 100' in a root 300 high covers y 200..300. Events and command lines
 * pile up in shared lists, which are emptied before the input under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/keys.h"
#include "ui/group.h"
#include "ui/layer.h"
#include "widget_fixture.h"

namespace {

using Lines_t = std::vector<std::string>;

} // namespace

TEST(UIGroup, IsAsLargeAsItsLargestChildAndLaysAllOutInItsFrame)
{
    // The minimum is taken per axis: width 100 from the first child, height 60 from the second.
    // The hidden 500 x 500 child adds nothing.
    UI_Loader loader;
    UI_RegisterWidgetTypes(loader);
    auto g = loader.LoadText(nullptr, "g.ui",
                             "group : {\n"
                             "  sp : ( minSize : '100 20' )\n"
                             "  sp : ( minSize : '40 60' )\n"
                             "  sp : ( minSize : '500 500'  hidden : '1' )\n"
                             "}\n");
    g->Measure();
    EXPECT_EQ(g->GetMinSize(), LRV_Vec2f(100, 60));
    g->Layout(LRV_Rect{0, 0, 300, 200});
    EXPECT_EQ(g->children[0]->frame, (LRV_Rect{0, 0, 300, 200}));
    EXPECT_EQ(g->children[1]->frame, (LRV_Rect{0, 0, 300, 200}));
}

// A scrolling layer (0..100 across, 200..300 up, bar on the right) over
// content 300 high, next to a layer that does not scroll.
class UILayer : public WidgetTest {
protected:
    // Emptying the bubbled list last keeps anything recorded while loading out of the counts.
    void SetUp() override
    {
        WidgetTest::SetUp();
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  layer : ( id : list  rect : '0 0 100 100'  scroll : '0 1'  barWidth : '4' ) : {\n"
             "    sp : ( id : tall  minSize : '50 300' )\n"
             "  }\n"
             "  layer : ( id : still  rect : '200 0 100 100'  resize : '2' )\n"
             "}\n");
        list = Get<UI_Layer>("list");
        content.bubbled.clear();
    }
    UI_Layer* list = nullptr;
};

TEST_F(UILayer, TheWheelScrolls24PointsANotchWithinTheContent)
{
    ASSERT_EQ(list->contentSize.y(), 300);
    // The width is 96 because the bar takes 4 of the layer's 100 points.
    EXPECT_EQ(Get("tall")->frame, (LRV_Rect{0, 0, 96, 300}));
    struct Step {
        float notches, scroll;
    };
    // Each row continues from the scroll the previous one left: 24 - 3 * 24 stops at 0, and 20
    // notches down stop at 300. The limit is the full content height, not content minus layer
    // height.
    const Step steps[] = {{-1, 24}, {-2, 72}, {2, 24}, {3, 0}, {-20, 300}, {-1, 300}};
    for (const Step& s : steps) {
        Wheel(50, 250, s.notches);
        EXPECT_EQ(list->scroll.y(), s.scroll) << s.notches;
    }
    // Frames are read after a layout pass; scroll 300 lifts the content from 0..300 to 300..600,
    // just above the layer's top edge.
    window.LayoutRoot();
    EXPECT_EQ(Get("tall")->frame, (LRV_Rect{0, 300, 96, 600})); // scrolled fully out
    // This covers the last notch too, which had nothing left to scroll but is still consumed.
    EXPECT_EQ(std::count(content.bubbled.begin(), content.bubbled.end(), "UI_MouseEvent:10"), 0); // no wheel
}

TEST_F(UILayer, ALayerThatDoesNotScrollStillTakesTheWheel)
{
    Move(250, 250);
    // Drops what the move itself bubbled, so that only the wheel's own event can show up below.
    content.bubbled.clear();
    Wheel(250, 250, 1);
    EXPECT_TRUE(content.bubbled.empty());
    Move(350, 250);
    content.bubbled.clear();
    Wheel(350, 250, 1); // over the root alone: it bubbles on
    EXPECT_EQ(content.bubbled, std::vector<std::string>{"UI_MouseEvent:10"});
}

TEST_F(UILayer, DraggingTheContentOrTheTrackPansAndTheThumbScrolls)
{
    // The content follows the mouse.
    Press(50, 220);
    // Dragging up 30 points adds 30 to the scroll, since scrolling lifts the content.
    EXPECT_EQ(list->hoverState, UI_Layer::HoverPan);
    Drag(50, 250);
    EXPECT_EQ(list->scroll.y(), 30);
    Release(50, 250);

    // The thumb: 100 / 400 of the track, at the top after scroll 0.
    list->SetScroll(LRV_Vec2f(0, 0));
    window.LayoutRoot();
    LRV_Rect thumb;
    ASSERT_TRUE(list->VerticalThumb(&thumb));
    EXPECT_EQ(thumb, (LRV_Rect{96, 275, 100, 300}));
    Press(98, 290);
    EXPECT_EQ(list->hoverState, UI_Layer::HoverScrollBar);
    EXPECT_EQ(list->hoverDetail, 2);
    Drag(98, 265); // 25 of the 75 the thumb can travel: a third of the content
    // 25 / 75 * 300 = 100. Dragging the thumb down raises the scroll, the reverse of panning the
    // content.
    EXPECT_FLOAT_EQ(list->scroll.y(), 100);
    Release(98, 265);

    // Below the thumb, on the bar's empty track: panning again.
    Press(98, 210);
    EXPECT_EQ(list->hoverState, UI_Layer::HoverPan);
    Release(98, 210);
}

// A thumb as long as its track (a layer barely wider than its bars) used to
// divide by zero while dragged, and the NaN reached the scroll and the layout.
TEST(UILayerThumb, AThumbWithNoRoomToTravelDoesNotMove)
{
    UI_Layer layer;
    layer.SetAttributes(LRV_Dict{{"scroll", "1 1"}, {"barWidth", "3"}});
    auto child = std::make_shared<UI_View>();
    child->SetAttributes(LRV_Dict{{"minSize", "300 300"}});
    layer.AddChild(child);
    layer.Measure();
    layer.Layout(LRV_Rect{0, 0, 3.2f, 3.2f}); // track 0.2, thumb at its 1/16 floor: 0.2
    // The drag state is set by hand in place of a press. With position equal to pressPosition the
    // thumb has moved by zero, on a track that leaves it no travel to divide by.
    layer.dragging = true;
    layer.hoverState = UI_Layer::HoverScrollBar;
    layer.hoverDetail = 3;
    OS_MouseState m;
    m.position = m.pressPosition = LRV_Vec2f(1, 1);
    EXPECT_TRUE(layer.OnLeftDrag(m));
    EXPECT_FALSE(std::isnan(layer.scroll.x()));
    EXPECT_FALSE(std::isnan(layer.scroll.y()));
    // A second layout carries the scroll left by the drag into the child's frame.
    layer.Layout(LRV_Rect{0, 0, 3.2f, 3.2f});
    EXPECT_FALSE(std::isnan(child->frame.y0));
}

TEST_F(UILayer, AResizeEdgeShowsTheSizingCursor)
{
    // The layer spans x 200..300, so 297 lies just inside its right edge, while 250 is well clear
    // of it.
    Move(297, 250);
    EXPECT_EQ(Get<UI_Layer>("still")->hoverState, UI_Layer::HoverResize);
    EXPECT_EQ(window.cursorShape, OS_CursorShape::SizeWE);
    Move(250, 250);
    EXPECT_EQ(window.cursorShape, OS_CursorShape::Arrow);
}

// A modal layer around a view that takes key focus.
class UIModalLayer : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  layer : ( id : dialog  modal : '1'  rect : '0 0 200 200' ) : {\n"
             "    rec : ( id : field  focus : '1'  rect : '10 10 50 20' )\n"
             "  }\n"
             "}\n");
        // The field covers x 10..60 and y 270..290, so this click gives it key focus and later
        // keys start inside the modal layer. Reading Lines() discards commands the click may have
        // run.
        Click(20, 280);
        content.bubbled.clear();
        Lines();
    }
};

TEST_F(UIModalLayer, RunsItsKeysAndKeepsEverythingFromBubbling)
{
    struct Case {
        int code, modifiers, repeat;
        Lines_t lines;
    };
    // Modifiers must match and a repeated F6 runs nothing. The four rows without a command matter
    // as well: their keys must not bubble out of the layer either.
    const Case cases[] = {
        {OS_KEY_F6, 0, 0, {"snap scene"}},
        {OS_KEY_6, OS_MOD_CTRL, 0, {"snap"}},
        {OS_KEY_F6, 0, 1, {}},
        {OS_KEY_F6, OS_MOD_SHIFT, 0, {}},
        {OS_KEY_PLUS, OS_MOD_CTRL, 0, {"ui inc +0.25"}},
        {OS_KEY_MINUS, OS_MOD_CTRL, 0, {"ui inc -0.25"}},
        {OS_KEY_MINUS, 0, 0, {}},
        {OS_KEY_A, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Key(c.code, c.modifiers, c.repeat);
        EXPECT_EQ(Lines(), c.lines) << c.code;
    }
    EXPECT_TRUE(content.bubbled.empty());
}

// Right-click menus and popups.
class UIMenus : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The root is itself a layer here, so a right click on any of the plain views has a layer
        // above it to handle it.
        Load("layer : ( id : root  minSize : '400 300' ) : {\n"
             "  rec : ( id : item  rect : '10 10 100 20'  menu : popup )\n"
             "  rec : ( id : plain  rect : '10 50 100 20' )\n"
             "  rec : ( id : corner  rect : '380 270 20 20'  menu : popup )\n"
             "  layer : ( id : popup  temp : '1'  hidden : '1'  rect : '0 0 120 80' )\n"
             "}\n");
        content.bubbled.clear();
    }
    void RightClick(float x, float y)
    {
        Press(x, y, 0, 1);
        Release(x, y, 1);
    }
};

TEST_F(UIMenus, ARightClickOpensTheMenuOfTheClickedViewInsideTheRoot)
{
    UI_View* popup = Get("popup");
    RightClick(50, 280);
    EXPECT_FALSE(popup->hidden);
    window.LayoutRoot();
    // The popup hangs from the pointer by its top left corner: x 50..170 for its width of 120, y
    // 200..280 for its height of 80.
    EXPECT_EQ(popup->frame, (LRV_Rect{50, 200, 170, 280}));
    EXPECT_EQ(window.popup, popup);
    Click(300, 100); // a click outside closes it
    EXPECT_TRUE(popup->hidden);

    RightClick(390, 20); // near the corner: kept inside the root
    window.LayoutRoot();
    // Hanging from the pointer it would cover x 390..510 and y -60..20, so it is shifted left by
    // 110 and up by 60.
    EXPECT_EQ(popup->frame, (LRV_Rect{280, 0, 400, 80}));
}

TEST_F(UIMenus, ARightClickWithoutMenuShowsNothingAndStopsAtTheLayer)
{
    // The point is inside "plain", which spans y 230..250 and names no menu.
    RightClick(50, 240);
    EXPECT_TRUE(Get("popup")->hidden);
    EXPECT_EQ(std::count(content.bubbled.begin(), content.bubbled.end(), "UI_MouseEvent:15"), 0);
}

/*
 * Checks how a vertical or horizontal box divides its frame among its children. A box is built
 * from layout text, `Measure` works out the sizes its content needs, and `Layout` then gives the
 * visible children their frames, which the tests compare. Heights grow upwards, so the first child
 * of a vertical box normally has the largest y. The later tests cover when a layout is redone,
 * what happens to an item when its child is removed, and how dragging a layer's edge changes the
 * size stored in its item.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/box.h"
#include "ui/layer.h"
#include "ui/space.h"
#include "widget_fixture.h"

namespace {

// A box of spaces laid out in a frame; each child given as attribute text.
struct BoxCase {
    // Shown with a failed check, since all cases run in one test.
    const char* name;
    const char* box;      // "vbox : ( ... )" or "hbox : ( ... )"
    LRV_Rect frame;
    // The text between the parentheses of one "sp" entry, in child order.
    std::vector<const char*> children;
    std::vector<LRV_Rect> expected; // one per child; hidden children keep {0, 0, -1, -1}
};

std::shared_ptr<UI_View> BuildBox(const BoxCase& c)
{
    // The child "size : '50'" in a vbox becomes "vbox : {", then "  sp : ( size : '50' )", then
    // "}". The loader knows the widget words only after UI_RegisterWidgetTypes, so that call must
    // come before LoadText.
    std::string text = std::string(c.box) + " : {\n";
    for (const char* child : c.children)
        text += std::string("  sp : ( ") + child + " )\n";
    text += "}\n";
    UI_Loader loader;
    UI_RegisterWidgetTypes(loader);
    return loader.LoadText(nullptr, "box.ui", text.c_str());
}

// The frame of a child that no layout has placed. Its right edge lies left of its left edge, so it
// cannot be mistaken for a real result.
const LRV_Rect kUnplaced{0, 0, -1, -1};

} // namespace

TEST(UIBox, SharesSpaceByFlexSizeAndLimits)
{
    // In the first case 400 is split 1 to 3, so the upper child gets 100 and the lower 300. In the
    // second the heights are 50, max(10, 20) = 20, 50 because the max of 30 is below the size, and
    // min(50, 30) = 30. With a maximum, both flexible children are due 200; the first stops at 50,
    // the second still gets 200, and the lowest 150 points stay empty. In the overfull case the
    // flexible child keeps its 10 and the last one ends at -210.
    const BoxCase cases[] = {
        {"flex 1 and 3 share 400, the first on top",
         "vbox", {0, 0, 100, 400},
         {"flex : '1'", "flex : '3'"},
         {{0, 300, 100, 400}, {0, 0, 100, 300}}},
        {"flex 0: the larger of size and layout extent, capped by a max above 0; a max below size is dropped",
         "vbox", {0, 0, 100, 400},
         {"size : '50'", "size : '10'  minSize : '0 20'", "size : '50'  max : '30'", "max : '30'  minSize : '0 50'"},
         {{0, 350, 100, 400}, {0, 330, 100, 350}, {0, 280, 100, 330}, {0, 250, 100, 280}}},
        {"negative size, prev and next count as 0; a negative flex keeps its size",
         "vbox", {0, 0, 100, 400},
         {"size : '-5'  prev : '-3'  next : '-2'  minSize : '0 10'", "flex : '-1'  size : '60'", "flex : '1'"},
         {{0, 390, 100, 400}, {0, 330, 100, 390}, {0, 0, 100, 330}}},
        {"prev and next space the items",
         "hbox", {0, 0, 300, 50},
         {"size : '40'  prev : '5'  next : '7'", "flex : '1'  prev : '3'"},
         {{5, 0, 45, 50}, {55, 0, 300, 50}}},
        {"align 1 stacks a vbox from the bottom, last child lowest",
         "vbox : ( align : '1' )", {0, 0, 100, 400},
         {"size : '50'  next : '4'", "size : '30'"},
         {{0, 34, 100, 84}, {0, 0, 100, 30}}},
        {"align 1 fills an hbox from the right, last child rightmost",
         "hbox : ( align : '1' )", {0, 0, 300, 50},
         {"size : '50'", "size : '30'  prev : '10'"},
         {{210, 0, 260, 50}, {270, 0, 300, 50}}},
        {"a hidden child takes no space, its prev and next included",
         "vbox", {0, 0, 100, 400},
         {"size : '50'", "size : '70'  prev : '20'  next : '20'  hidden : '1'", "flex : '1'"},
         {{0, 350, 100, 400}, kUnplaced, {0, 0, 100, 350}}},
        {"fixed children larger than the frame leave flexible ones their minimum and run past the edge",
         "vbox", {0, 0, 100, 400},
         {"size : '300'", "flex : '1'  minSize : '0 10'", "size : '300'"},
         {{0, 100, 100, 400}, {0, 90, 100, 100}, {0, -210, 100, 90}}},
        {"space a maximum keeps from an item is not handed on",
         "vbox", {0, 0, 100, 400},
         {"flex : '1'  max : '50'", "flex : '1'"},
         {{0, 350, 100, 400}, {0, 150, 100, 350}}},
        {"children keep their own margins inside their item",
         "hbox", {0, 0, 300, 50},
         {"size : '100'  margin : '10 20 5 5'"},
         {{10, 5, 80, 45}}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<UI_View> box = BuildBox(c);
        ASSERT_TRUE(box);
        // The loop below indexes the children by the expected list, so a different count has to
        // stop the test here.
        ASSERT_EQ(box->children.size(), c.expected.size());
        box->Measure();
        box->Layout(c.frame);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(box->children[i]->frame, c.expected[i]) << "child " << i;
    }
}

TEST(UIBox, MeasuresItsContentAndIsNeverHit)
{
    UI_Loader loader;
    UI_RegisterWidgetTypes(loader);
    auto box = loader.LoadText(nullptr, "box.ui",
                               "vbox : ( minSize : '10 200' ) : {\n"
                               "  sp : ( size : '30'  prev : '2'  next : '3'  minSize : '80 0' )\n"
                               "  sp : ( flex : '-1'  size : '40'  minSize : '0 50' )\n"
                               "  sp : ( hidden : '1'  size : '99'  minSize : '500 500' )\n"
                               "}\n");
    box->Measure();
    // The height is 2 + 30 + 3 for the first space plus max(40, 50) for the second, which makes
    // 85. The width is the widest child, 80. The hidden child adds to neither.
    EXPECT_EQ(box->GetMinSize(), LRV_Vec2f(80, 200)); // content 80 x 85, minSize wins in y
    EXPECT_EQ(static_cast<UI_Box*>(box.get())->contentSize, LRV_Vec2f(80, 85));
    box->Layout(LRV_Rect{0, 0, 100, 200});
    // The point lies inside the frame, so the null result comes from the kind of view and not from
    // a miss.
    EXPECT_EQ(box->HitTest(LRV_Vec2f(50, 190)), nullptr); // spaces and boxes alike
}

TEST(UIBox, LaysOutAgainOnlyWhenAsked)
{
    const BoxCase c{"", "vbox", {0, 0, 100, 400}, {"size : '50'", "flex : '1'"}, {}};
    std::shared_ptr<UI_View> box = BuildBox(c);
    box->Measure();
    box->Layout(c.frame);
    auto* b = static_cast<UI_Box*>(box.get());
    // Written straight into the item, which leaves the box unaware of it. The next Layout with the
    // same frame keeps the first child 50 high; after SetNeedsLayout it becomes 80 high, from 320
    // to 400.
    b->items[0].base = 80; // a change the box was not told about
    box->Measure();
    box->Layout(c.frame);
    EXPECT_EQ(box->children[0]->frame, (LRV_Rect{0, 350, 100, 400}));
    box->SetNeedsLayout();
    box->Layout(c.frame);
    EXPECT_EQ(box->children[0]->frame, (LRV_Rect{0, 320, 100, 400}));
}

// Removing a child used to leave its item behind, pointing at the freed view.
TEST(UIBox, ARemovedChildTakesItsItemAlong)
{
    const BoxCase c{"", "vbox", {0, 0, 100, 400}, {"size : '50'", "size : '70'", "flex : '1'"}, {}};
    std::shared_ptr<UI_View> box = BuildBox(c);
    // Used only as an address once the child is removed: the box may have held the last reference,
    // so it must not be dereferenced after RemoveChild.
    UI_View* middle = box->children[1].get();
    box->RemoveChild(middle);
    auto* b = static_cast<UI_Box*>(box.get());
    ASSERT_EQ(b->items.size(), 2u);
    EXPECT_EQ(b->FindItem(middle), nullptr);
    box->Measure();
    box->Layout(c.frame);
    // The former third child is now at index 1 and takes 400 - 50 = 350.
    EXPECT_EQ(box->children[1]->frame, (LRV_Rect{0, 0, 100, 350}));
}

// A layer with a resize edge in a box: the drag resizes its item.
class UIBoxResize : public WidgetTest {};

TEST_F(UIBoxResize, ADraggedEdgeResizesTheItemWithinItsMinimumAndTheFreeSpace)
{
    Load("layer : ( id : root  minSize : '200 300' ) : {\n"
         "  vbox : ( id : box ) : {\n"
         "    layer : ( id : panel  flex : '-1'  minSize : '0 20'  resize : '12' )\n"
         "    sp : ( flex : '1' )\n"
         "  }\n"
         "}\n");
    auto* panel = Get<UI_Layer>("panel");
    auto* box = Get<UI_Box>("box");
    // The panel is at its minimum height of 20 below the top at 300, so its lower edge is at y =
    // 280.
    ASSERT_EQ(panel->frame, (LRV_Rect{0, 280, 200, 300}));

    // Edge 4 (bottom) is the lowest of 12: within 4 points of it the sizing cursor shows.
    Move(100, 282);
    EXPECT_EQ(panel->hoverState, UI_Layer::HoverResize);
    EXPECT_EQ(window.cursorShape, OS_CursorShape::SizeNS);
    Move(100, 290);
    EXPECT_EQ(window.cursorShape, OS_CursorShape::Arrow);

    // The new size is the distance from the panel's top to the mouse, not the distance moved: at y
    // = 240 it is 300 - 240 = 60, although the press was 2 points above the edge.
    Press(100, 282);
    Drag(100, 240); // the window has no free space: refused
    EXPECT_EQ(box->items[0].size, 20);
    window.rootRect.y1 = 400; // a client 100 points taller than the layout
    Drag(100, 240);
    EXPECT_EQ(box->items[0].size, 60);
    window.LayoutRoot();
    EXPECT_EQ(panel->frame, (LRV_Rect{0, 240, 200, 300}));
    Drag(100, 295); // below the minimum
    // 300 - 295 would be 5, so the minimum of 20 holds.
    EXPECT_EQ(box->items[0].size, 20);
    // The window needs its 100 spare points again after LayoutRoot. The mouse at 0 asks for 300,
    // but the limit is 100 free plus the current 20, which gives 120.
    window.rootRect.y1 = 400;
    Drag(100, 0); // cut to the free space plus the current size
    EXPECT_EQ(box->items[0].size, 120);
    Release(100, 0);
    EXPECT_FALSE(panel->dragging);
}

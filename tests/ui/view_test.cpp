/*
 * Checks how plain views turn attributes into a frame, find each other and keep their tree
 * consistent. Most tests build views from attribute words, lay them out in a parent rectangle and
 * compare the frame. Frames have y running upwards, while "rect" counts its second number down
 * from the parent's top edge. Layout does the placing, so a view has to be laid out before its
 * frame or a hit test means anything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/label.h"
#include "ui/view.h"

namespace {

// Attributes pass through SetAttributes as they would from a layout description, so tests exercise
// the parsing as well as the result.
std::shared_ptr<UI_View> MakeView(const LRV_Dict& attributes = {})
{
    auto v = std::make_shared<UI_View>();
    v->SetAttributes(attributes);
    return v;
}

} // namespace

// Four margins are left, right, bottom, top, and a single number serves for all of them. A "rect"
// is left, top, width, height: "10 20 100 50" in a height of 300 puts the top at 300 - 20 = 280
// and the bottom at 230.
TEST(UIView, MarginAndRectPlaceTheFrame)
{
    const LRV_Rect parent{0, 0, 400, 300};
    struct Case {
        const char* word;
        const char* value;
        LRV_Rect frame;
    };
    const Case cases[] = {
        {"margin", "4", {4, 4, 396, 296}},
        {"margin", "1 2 3 4", {1, 3, 398, 296}},
        {"rect", "10 20 100 50", {10, 230, 110, 280}},
        {"rect", "5", {5, 290, 10, 295}},
        {"margin", "1 2 3", {0, 0, 400, 300}}, // three numbers do not read: stretched, no margins
    };
    for (const Case& c : cases) {
        auto v = MakeView({{c.word, c.value}});
        v->Layout(parent);
        EXPECT_EQ(v->frame, c.frame) << c.word << " " << c.value;
        EXPECT_FALSE(v->needsLayout);
    }
    // "rect" is applied after "margin".
    auto both = MakeView({{"margin", "1"}, {"rect", "10 20 100 50"}});
    both->Layout(parent);
    EXPECT_EQ(both->frame, (LRV_Rect{10, 230, 110, 280}));
}

// Each axis holds start margin, end margin and size. Anchored to the end, x runs from 400 - 10 -
// 50 = 340 to 390. The vertical axis starts at the top, so its end is the bottom edge: 5 up, 20
// high.
TEST(UIView, AnchoredToTheEndEdge)
{
    auto v = MakeView();
    v->alignment = LRV_Vec2i(6, 6);
    v->margins[0] = UI_AxisMargins{0, 10, 50};
    v->margins[1] = UI_AxisMargins{0, 5, 20};
    v->Layout(LRV_Rect{0, 0, 400, 300});
    EXPECT_EQ(v->frame, (LRV_Rect{340, 5, 390, 25}));
}

// The size includes the margins: 10 + 1 + 2 = 13 wide and 20 + 3 + 4 = 27 high. In the anchored
// case the width is max(5, 30) + 10 = 40 and the height max(50, 30) + 20 = 70. A hidden view takes
// no room.
TEST(UIView, LayoutSize)
{
    auto stretched = MakeView({{"margin", "1 2 3 4"}, {"minSize", "10 20"}});
    EXPECT_EQ(stretched->GetLayoutSize(), LRV_Vec2f(13, 27));
    auto anchored = MakeView({{"rect", "10 20 5 50"}, {"minSize", "30"}});
    // The minimum wins over a smaller fixed size; the start margin is added.
    EXPECT_EQ(anchored->GetLayoutSize(), LRV_Vec2f(40, 70));
    anchored->SetHidden(true);
    EXPECT_EQ(anchored->GetLayoutSize(), LRV_Vec2f(0, 0));
    EXPECT_EQ(anchored->GetMinSize(), LRV_Vec2f(0, 0));
}

// The toggle word "^" is resolved before it is stored, so the attributes hold the actual state and
// not the request.
TEST(UIView, HiddenToggleStoresTheState)
{
    auto v = MakeView();
    v->SetAttributes({{"hidden", "^"}});
    EXPECT_TRUE(v->hidden);
    EXPECT_EQ(v->attributes["hidden"], "1");
    v->SetAttributes({{"hidden", "^"}});
    EXPECT_FALSE(v->hidden);
    EXPECT_EQ(v->attributes["hidden"], "0");
    v->SetAttributes({{"hidden", "yes"}}); // unreadable: unchanged, still stored
    EXPECT_FALSE(v->hidden);
    EXPECT_EQ(v->attributes["hidden"], "yes");
}

// Each line of "bind" is one pair, split at either ":" or "=", with the spaces trimmed. A later
// "bind" adds to the map instead of replacing it. Words the view does not know are still kept in
// its attributes.
TEST(UIView, WordsAndBindMap)
{
    auto v = MakeView({{"id", "name"},
                       {"collid", "0"},
                       {"clip", "0"},
                       {"masked", "1"},
                       {"minSize", "3 4"},
                       {"bind", "value : pt_spp\nhidden = show_it"},
                       {"custom", "kept"}});
    EXPECT_EQ(v->name, "name");
    EXPECT_FALSE(v->collid);
    EXPECT_FALSE(v->clip);
    EXPECT_TRUE(v->masked);
    EXPECT_EQ(v->minSize, LRV_Vec2f(3, 4));
    EXPECT_EQ(v->bindings, (LRV_Dict{{"value", "pt_spp"}, {"hidden", "show_it"}}));
    EXPECT_EQ(v->attributes["custom"], "kept");
    v->SetAttributes({{"bind", "text : other"}});
    EXPECT_EQ(v->bindings.size(), 3u);
}

TEST(UIView, HitTest)
{
    auto root = MakeView();
    root->Layout(LRV_Rect{0, 0, 100, 100});
    auto under = MakeView({{"rect", "10 10 50 50"}});
    auto over = MakeView({{"rect", "30 30 50 50"}});
    root->AddChild(under);
    root->AddChild(over);
    // The root was laid out before it had children, so they are placed by hand: under at {10, 40,
    // 60, 90}, over at {30, 20, 80, 70}. The point (40, 60) lies in both.
    for (auto& c : root->children)
        c->Layout(root->frame);

    EXPECT_EQ(root->HitTest(LRV_Vec2f(40, 60)), over.get()); // added last wins
    EXPECT_EQ(root->HitTest(LRV_Vec2f(15, 85)), under.get());
    EXPECT_EQ(root->HitTest(LRV_Vec2f(10, 90)), under.get()); // edges count as inside
    EXPECT_EQ(root->HitTest(LRV_Vec2f(95, 5)), root.get());
    EXPECT_EQ(root->HitTest(LRV_Vec2f(101, 5)), nullptr);

    // Outside the parent's frame a child is hit only when the parent does not clip.
    auto outside = MakeView({{"rect", "150 10 20 20"}});
    root->AddChild(outside);
    outside->Layout(root->frame);
    EXPECT_EQ(root->HitTest(LRV_Vec2f(160, 80)), nullptr);
    root->clip = false;
    EXPECT_EQ(root->HitTest(LRV_Vec2f(160, 80)), outside.get());

    over->collid = false;
    // The point (70, 40) lies in over alone, so with over out of the test the hit falls through to
    // the root.
    EXPECT_EQ(root->HitTest(LRV_Vec2f(70, 40)), root.get());
    over->SetHidden(true);
    EXPECT_EQ(root->HitTest(LRV_Vec2f(40, 60)), under.get());
}

// An empty name matches the first view, the root. A masked view can be found itself, but the walk
// does not enter its children. The class must fit too: a label is found as a UI_View, while the
// root's name asked for as a UI_Responder gives null.
TEST(UIView, FindViewWalksPreOrderAndSkipsMaskedSubtrees)
{
    auto root = MakeView({{"id", "root"}});
    auto a = std::make_shared<UI_Label>();
    a->SetAttributes({{"id", "a"}, {"masked", "1"}});
    auto hidden = std::make_shared<UI_Label>();
    hidden->SetAttributes({{"id", "deep"}});
    auto b = std::make_shared<UI_Label>();
    b->SetAttributes({{"id", "b"}});
    root->AddChild(a);
    a->AddChild(hidden);
    root->AddChild(b);

    EXPECT_EQ(UI_View::FindView(root.get(), "", &UI_View::classInfo), root.get());
    EXPECT_EQ(UI_View::FindView(root.get(), "a", &UI_View::classInfo), a.get()); // a masked view matches
    EXPECT_EQ(UI_View::FindView(root.get(), "deep", &UI_View::classInfo), nullptr);
    EXPECT_EQ(UI_View::FindView(root.get(), "b", &UI_View::classInfo), b.get());
    EXPECT_EQ(UI_View::FindView(root.get(), "nope", &UI_View::classInfo), nullptr);
    EXPECT_EQ(UI_View::FindView(root.get(), "root", &UI_Responder::classInfo), nullptr);
    root->SetChildAttribute("b", "text", "hello");
    EXPECT_EQ(b->text, "hello");
}

TEST(UIView, PreOrderIteration)
{
    auto root = MakeView({{"id", "r"}});
    auto a = MakeView({{"id", "a"}}), a1 = MakeView({{"id", "a1"}}), a2 = MakeView({{"id", "a2"}});
    auto b = MakeView({{"id", "b"}}), b1 = MakeView({{"id", "b1"}});
    root->AddChild(a);
    a->AddChild(a1);
    a->AddChild(a2);
    root->AddChild(b);
    b->AddChild(b1);
    std::string order;
    for (UI_View* v : UI_ViewRange(root.get()))
        order += v->name + " ";
    EXPECT_EQ(order, "r a a1 a2 b b1 ");
    // A subtree walk stops at its own root, never reaching the sibling b.
    order.clear();
    for (UI_View* v : UI_ViewRange(a.get()))
        order += v->name + " ";
    EXPECT_EQ(order, "a a1 a2 ");
}

// The children and the linked childList describe the same tree, so each move has to update both as
// well as the parent pointer. Adding a view to its own descendant would close a loop that no tree
// walk could leave.
TEST(UIView, ChildrenAddRemoveAndReparent)
{
    auto root = MakeView(), other = MakeView(), child = MakeView();
    root->AddChild(child);
    EXPECT_EQ(child->parent, root.get());
    root->AddChild(nullptr);
    root->RemoveChild(other.get()); // not a child: nothing
    root->RemoveChild(nullptr);
    EXPECT_EQ(root->children.size(), 1u);

    other->AddChild(child); // moves over
    EXPECT_TRUE(root->children.empty());
    EXPECT_FALSE(root->childList.IsLinked());
    EXPECT_EQ(child->parent, other.get());

    child->AddChild(other); // its own ancestor: refused
    EXPECT_TRUE(child->children.empty());

    other->RemoveChild(child.get());
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_FALSE(child->link.IsLinked());

    // A parent that goes first leaves no dangling parent behind.
    auto parent = MakeView();
    parent->AddChild(child);
    parent.reset();
    EXPECT_EQ(child->parent, nullptr);
}

// The popup's top left corner goes to the given point: (50, 200) with size 100 x 50 gives {50,
// 150, 150, 200}. At (380, 20) it would reach x 480 and y -30, so it is moved to {300, 0, 400,
// 50}. ShowPopup also unhides the view, but the frame is read after another Layout.
TEST(UIView, ShowPopupKeepsThePopupInsideTheRoot)
{
    auto root = MakeView();
    root->Layout(LRV_Rect{0, 0, 400, 300});
    auto menu = MakeView({{"id", "menu"}, {"rect", "0 0 100 50"}, {"hidden", "1"}});
    root->AddChild(menu);

    UI_View* shown = UI_View::ShowPopup(root.get(), LRV_Vec2f(50, 200), "menu");
    ASSERT_EQ(shown, menu.get());
    EXPECT_FALSE(menu->hidden);
    menu->Layout(root->frame);
    EXPECT_EQ(menu->frame, (LRV_Rect{50, 150, 150, 200}));

    // Near the right edge: shifted left so the right edges meet; near the
    // bottom: moved up so it stays inside.
    UI_View::ShowPopup(root.get(), LRV_Vec2f(380, 20), "menu");
    menu->Layout(root->frame);
    EXPECT_EQ(menu->frame, (LRV_Rect{300, 0, 400, 50}));

    EXPECT_EQ(UI_View::ShowPopup(root.get(), LRV_Vec2f(1, 1), "missing"), nullptr);
    EXPECT_EQ(UI_View::ShowPopup(root.get(), LRV_Vec2f(1, 1), ""), nullptr); // the root has no parent
}

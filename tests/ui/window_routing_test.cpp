#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixture_widgets.h"
#include "ui/label.h"
#include "ui/window.h"

namespace {

// A content that writes down what bubbles up to it.
class LogContent : public UI_Content {
public:
    explicit LogContent(std::vector<std::string>* log_) : log(log_) {}
    void SendUp(UI_Event* e) override
    {
        if (e->kind == UI_EventKind::Tick)
            log->push_back("content:tick");
        else if (e->kind == UI_EventKind::KeyDown)
            log->push_back("content:keydown");
    }
    void OnRootChanged(UI_View* root) override { log->push_back("content:root " + (root ? root->name : "none")); }
    std::vector<std::string>* log;
};

// A window without an operating-system window, its root laid out in 400 x 300
// points:
//   button (10..110, 240..290)  field (10..110, 170..200, takes focus)
//   other (200..300, 190..290)  popup, a hidden temp layer (250..350, 20..100)
//   holding item (260..300, 50..90)
class Routing : public testing::Test {
protected:
    void SetUp() override
    {
        window.content = &content;
        window.SetRoot(Build());
        window.LayoutRoot();
        log.clear();
    }
    void TearDown() override { window.content = nullptr; }

    std::shared_ptr<UI_View> Build()
    {
        UI_Loader loader;
        RegisterFixtureWidgets(loader, &log);
        return loader.LoadText(&window, "routing.ui",
                               "rec : ( id : root  minSize : '400 300' ) : {\n"
                               "  rec : ( id : button  rect : '10 10 100 50'  eat : 'down up drag' )\n"
                               "  rec : ( id : field  rect : '10 100 100 30'  focus : '1' )\n"
                               "  rec : ( id : other  rect : '200 10 100 100' )\n"
                               "  layer : ( id : popup  rect : '250 200 100 80'  temp : '1'  hidden : '1' ) : {\n"
                               "    rec : ( id : item  rect : '10 10 40 40'  eat : 'down up' )\n"
                               "  }\n"
                               "}\n");
    }
    UI_View* View(const char* name) { return UI_View::FindView(window.GetRoot(), name, &UI_View::classInfo); }

    OS_MouseState& At(float x, float y)
    {
        window.mouse.SetPosition(LRV_Vec2f(x, y));
        return window.mouse;
    }
    void Press(float x, float y)
    {
        At(x, y).buttonDown[0] = 1;
        window.OnLeftButtonDown(window.mouse);
    }
    void Release(float x, float y)
    {
        At(x, y).buttonDown[0] = 0;
        window.OnLeftButtonUp(window.mouse);
    }
    void Key(int code)
    {
        OS_KeyEvent k;
        k.keyCode = code;
        window.OnKeyDown(k);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::vector<std::string> log;
    LogContent content{&log};
    UI_OrvWindow window;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(Routing, ThePressedViewKeepsTheMouseUntilRelease)
{
    Press(60, 260);
    EXPECT_EQ(Take(), (Log{"button:enter", "root:enter", "button:ldown"}));
    EXPECT_EQ(window.pressed, View("button"));

    window.OnLeftDrag(At(250, 250)); // over "other", still the button's
    EXPECT_EQ(Take(), (Log{"button:ldrag"}));
    EXPECT_EQ(window.hover, View("button"));

    Release(250, 250);
    EXPECT_EQ(Take(), (Log{"button:lup", "button:leave", "root:leave", "other:enter", "root:enter"}));
    EXPECT_EQ(window.hover, View("other"));
    EXPECT_EQ(window.pressed, nullptr);

    window.OnMouseMove(At(60, 185)); // no button held: hover follows
    EXPECT_EQ(window.hover, View("field"));
}

TEST_F(Routing, LeavingTheWindowTellsTheHoverViewButKeepsIt)
{
    window.OnMouseMove(At(60, 260));
    Take();
    window.OnMouseLeave(window.mouse);
    EXPECT_EQ(Take(), (Log{"button:leave", "root:leave"}));
    EXPECT_EQ(window.hover, View("button"));
}

TEST_F(Routing, KeysGoToTheFocusViewOnly)
{
    Key(OS_KEY_A); // no focus view: no view, no content
    EXPECT_TRUE(Take().empty());

    window.defaultFocus = View("other");
    Press(60, 185);
    Release(60, 185);
    EXPECT_EQ(window.keyFocus, View("field"));
    Take();
    Key(OS_KEY_B);
    EXPECT_EQ(Take(), (Log{"field:keydown", "root:keydown", "content:keydown"}));

    // A click on a view that refuses focus hands it to the default focus.
    Press(60, 260);
    EXPECT_EQ(window.keyFocus, View("other"));
    const Log l = Take();
    EXPECT_NE(std::find(l.begin(), l.end(), "field:focus-"), l.end());
    Key(OS_KEY_C);
    EXPECT_EQ(static_cast<RecordingView*>(View("other"))->lastKey, OS_KEY_C);
}

TEST_F(Routing, ClickOutsideATemporaryLayerHidesIt)
{
    UI_View* popup = View("popup");
    popup->SetHidden(false);
    window.LayoutRoot();
    Press(280, 70); // on the item inside the popup
    Release(280, 70);
    EXPECT_EQ(window.popup, popup);
    EXPECT_FALSE(popup->hidden);
    Press(340, 30); // inside the popup, not on the item
    Release(340, 30);
    EXPECT_FALSE(popup->hidden);
    Press(60, 260); // outside
    EXPECT_TRUE(popup->hidden);
    EXPECT_EQ(window.popup, nullptr);
}

TEST_F(Routing, EscapeClosesAnOpenPopupAndGoesNoFurther)
{
    window.defaultFocus = View("other");
    UI_View* popup = View("popup");
    popup->SetHidden(false);
    window.LayoutRoot();
    ASSERT_EQ(window.popup, popup);
    // Key focus inside the popup goes back to the default view.
    window.keyFocus = View("item");
    Take();
    Key(OS_KEY_ESC);
    EXPECT_TRUE(popup->hidden);
    EXPECT_EQ(window.popup, nullptr);
    EXPECT_EQ(window.keyFocus, View("other"));
    const Log l = Take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "item:keydown"), 0);
    EXPECT_EQ(std::count(l.begin(), l.end(), "other:keydown"), 0);
    EXPECT_EQ(std::count(l.begin(), l.end(), "content:keydown"), 0);

    // With no popup open ESC reaches the focus view as any key does, and
    // other keys never close a popup.
    Key(OS_KEY_ESC);
    EXPECT_EQ(static_cast<RecordingView*>(View("other"))->lastKey, OS_KEY_ESC);
    popup->SetHidden(false);
    Key(OS_KEY_A);
    EXPECT_FALSE(popup->hidden);
    EXPECT_EQ(static_cast<RecordingView*>(View("other"))->lastKey, OS_KEY_A);
}

TEST_F(Routing, TheContentSeesTheTickFirstThenEveryView)
{
    View("other")->SetHidden(true);
    const double t[2] = {2, 1};
    window.OnTick(t);
    EXPECT_EQ(Take(), (Log{"content:tick", "root:tick", "button:tick", "field:tick", "other:tick", "item:tick"}));
}

TEST_F(Routing, RemovedViewsLeaveNoWindowPointers)
{
    window.defaultFocus = View("field");
    Press(60, 185);
    ASSERT_EQ(window.keyFocus, View("field"));
    ASSERT_EQ(window.pressed, View("field"));
    window.GetRoot()->RemoveChild(View("field"));
    EXPECT_EQ(window.keyFocus, nullptr);
    EXPECT_EQ(window.pressed, nullptr);
    EXPECT_EQ(window.hover, nullptr);
    EXPECT_EQ(window.defaultFocus, nullptr);
    Release(60, 185);
}

TEST_F(Routing, LayoutRootGrowsToTheLayoutAndReevaluatesHover)
{
    window.OnMouseMove(At(60, 260));
    // The button moves away under a still mouse.
    View("button")->SetAttributes(LRV_Dict{{"rect", "300 10 50 50"}});
    window.LayoutRoot();
    EXPECT_EQ(window.hover, window.GetRoot());
    EXPECT_EQ(window.rootRect, (LRV_Rect{0, 0, 400, 300}));
}

TEST_F(Routing, DroppedFilesGoToTheViewUnderTheCursor)
{
    UI_View* target = nullptr;
    std::vector<std::string> paths;
    window.onDropFiles = [&](UI_View* v, const std::vector<std::string>& p, const LRV_Vec2f&) {
        target = v;
        paths = p;
    };
    window.OnDropFiles({"/a.vox", "/b.vox"}, LRV_Vec2f(250, 250));
    EXPECT_EQ(target, View("other"));
    EXPECT_EQ(paths.size(), 2u);
    target = nullptr;
    window.OnDropFiles({}, LRV_Vec2f(250, 250));
    window.OnDropFiles({"/a.vox"}, LRV_Vec2f(900, 900)); // over nothing
    EXPECT_EQ(target, nullptr);
}

namespace {

// Installs a new root from inside its own press handler, as a typed
// "reset the layout" command does.
class RootSwapper : public RecordingView {
public:
    using RecordingView::RecordingView;
    bool OnLeftDown(const OS_MouseState& m) override
    {
        RecordingView::OnLeftDown(m);
        window->SetRoot(next);
        return false; // keeps bubbling through the old, still living tree
    }
    std::shared_ptr<UI_View> next;
};

} // namespace

// Installing a root while a handler of the old tree runs used to free the
// running view, and the routing then used a hit from the freed tree.
TEST_F(Routing, ANewRootFromAHandlerKeepsTheOldTreeUntilTheNextTick)
{
    auto swapper = std::make_shared<RootSwapper>(&log);
    swapper->SetAttributes(LRV_Dict{{"id", "swapper"}, {"rect", "150 150 40 40"}});
    window.GetRoot()->AddChild(swapper);
    window.GetRoot()->SetNeedsLayout();
    window.LayoutRoot();
    swapper->next = Build();
    UI_View* newRoot = swapper->next.get();
    std::weak_ptr<UI_View> oldRoot = window.root;
    swapper.reset();

    Press(170, 130);
    EXPECT_EQ(window.GetRoot(), newRoot);
    EXPECT_FALSE(oldRoot.expired()); // still running its handlers
    // The content hears of the new root once, while the old tree still lives.
    EXPECT_EQ(std::count(log.begin(), log.end(), "content:root root"), 1);
    Release(170, 130);
    // Hover follows the new tree (nothing has been laid out there yet).
    EXPECT_TRUE(window.hover == nullptr || window.hover->GetRoot() == newRoot);
    const double t[2] = {1, 0};
    window.OnTick(t);
    EXPECT_TRUE(oldRoot.expired());
}

// A root installed after the window exists gets Init, its bindings and the
// default focus found again by name.
TEST_F(Routing, ALateRootIsBroughtUpFully)
{
    int speed = 3;
    content.RegisterValue("speed", &speed);
    window.OnCreate();
    window.defaultFocus = View("field");
    window.SetKeyFocus(View("field"));
    Take();

    UI_Loader loader;
    RegisterFixtureWidgets(loader, &log);
    auto next = loader.LoadText(&window, "late.ui",
                                "rec : ( id : root2 ) : {\n"
                                "  label : ( id : shows  bind : 'value : speed' )\n"
                                "  rec : ( id : field  focus : '1' )\n"
                                "}\n");
    window.SetRoot(next);
    const Log l = Take();
    // The content hears of the root once it is brought up.
    EXPECT_EQ(l, (Log{"root2:init", "field:init", "field:focus+", "content:root root2"}));
    EXPECT_EQ(window.defaultFocus, View("field"));
    EXPECT_EQ(window.keyFocus, View("field"));
    EXPECT_EQ(static_cast<UI_Label*>(View("shows"))->text, "3"); // the bound value arrived
    content.SetAttributes(LRV_Dict{{"speed", "8"}});
    EXPECT_EQ(static_cast<UI_Label*>(View("shows"))->text, "8");
}

TEST_F(Routing, DeactivationReturnsTheFocusToTheDefaultView)
{
    window.defaultFocus = View("other"); // need not accept focus
    Press(60, 185);
    Release(60, 185);
    ASSERT_EQ(window.keyFocus, View("field"));
    Take();
    window.OnDeactivate();
    EXPECT_EQ(Take(), (Log{"field:focus-", "other:focus+"}));
    EXPECT_EQ(window.keyFocus, View("other"));
}

TEST_F(Routing, ViewCommandsGoOutThroughTheWindow)
{
    std::vector<std::string> lines;
    EXPECT_FALSE(View("button")->RunCommand("snap")); // nothing to run it yet
    window.onRunCommand = [&](const std::string& text) {
        lines.push_back(text);
        return true;
    };
    EXPECT_TRUE(View("button")->RunCommand("ui inc +0.25"));
    EXPECT_EQ(lines, std::vector<std::string>{"ui inc +0.25"});
    UI_View loose;
    EXPECT_FALSE(loose.RunCommand("snap")); // no window
}

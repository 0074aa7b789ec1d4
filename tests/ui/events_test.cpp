/*
 * Checks how events find their handlers: first inside one responder, then through a tree of views.
 * OnEvent picks a handler by the event's kind and class, and a handler that answers true clears
 * the event's unhandled flag. SendDown walks from a view to its descendants and SendUp from a view
 * to its ancestors and on to the window's content; both stop once the event is consumed.
 * HandlerLog records the last handler of a single responder, while the views of a Tree write to
 * one shared log, so that the order of visits can be compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture_widgets.h"
#include "ui/content.h"
#include "ui/event.h"
#include "ui/input_responder.h"
#include "ui/window.h"

namespace {

// Names the handler each call reached; every bool handler answers `consume`.
class HandlerLog : public UI_InputResponder {
public:
    // Holds the latest handler only. An empty string means that none was reached since
    // construction.
    std::string last;
    bool consume = true;

    bool Hit(const char* n)
    {
        last = n;
        return consume;
    }
    // The handlers without a result cannot consume, so consume has no influence on them.
    void OnDestroy() override { last = "destroy"; }
    void OnInit() override { last = "init"; }
    void OnGLInit() override { last = "glinit"; }
    void OnBeforeDraw() override { last = "beforedraw"; }
    void OnWindowActivated() override { last = "activated"; }
    void OnWindowDeactivated() override { last = "deactivated"; }
    // Writes both times, so a swap of now and previous would show: 7.0 and 6.0 give "tick 7 6".
    void OnTick(double now, double previous) override { last = "tick " + std::to_string(int(now)) + " " + std::to_string(int(previous)); }
    bool OnMouseEnter(const OS_MouseState&) override { return Hit("enter"); }
    bool OnMouseLeave(const OS_MouseState&) override { return Hit("leave"); }
    bool OnMouseMove(const OS_MouseState&) override { return Hit("move"); }
    bool OnMouseWheel(const OS_MouseState&) override { return Hit("wheel"); }
    bool OnLeftDown(const OS_MouseState&) override { return Hit("ldown"); }
    bool OnLeftDrag(const OS_MouseState&) override { return Hit("ldrag"); }
    bool OnLeftUp(const OS_MouseState&) override { return Hit("lup"); }
    bool OnRightDown(const OS_MouseState&) override { return Hit("rdown"); }
    bool OnRightDrag(const OS_MouseState&) override { return Hit("rdrag"); }
    bool OnRightUp(const OS_MouseState&) override { return Hit("rup"); }
    bool OnMiddleDown(const OS_MouseState&) override { return Hit("mdown"); }
    bool OnMiddleDrag(const OS_MouseState&) override { return Hit("mdrag"); }
    bool OnMiddleUp(const OS_MouseState&) override { return Hit("mup"); }
    bool OnKeyDown(const OS_KeyEvent&) override { return Hit("keydown"); }
    bool OnKeyUp(const OS_KeyEvent&) override { return Hit("keyup"); }
};

// One row of the table: the kind sent, the text HandlerLog should hold afterwards, and whether a
// true answer may mark the event as handled.
struct KindCase {
    int kind;
    const char* handler;
    bool consumable;
};

// The tick row depends on the times 7 and 6 that MakeEvent fills in; change them together.
const KindCase kKinds[] = {
    {UI_EventKind::Destroy, "destroy", false},     {UI_EventKind::Init, "init", false},
    {UI_EventKind::GLInit, "glinit", false},       {UI_EventKind::BeforeDraw, "beforedraw", false},
    {UI_EventKind::Activate, "activated", false},  {UI_EventKind::Deactivate, "deactivated", false},
    {UI_EventKind::Tick, "tick 7 6", false},       {UI_EventKind::MouseMove, "move", true},
    {UI_EventKind::MouseWheel, "wheel", true},     {UI_EventKind::LeftDown, "ldown", true},
    {UI_EventKind::LeftUp, "lup", true},           {UI_EventKind::LeftDrag, "ldrag", true},
    {UI_EventKind::RightDown, "rdown", true},      {UI_EventKind::RightUp, "rup", true},
    {UI_EventKind::RightDrag, "rdrag", true},      {UI_EventKind::MiddleDown, "mdown", true},
    {UI_EventKind::MiddleUp, "mup", true},         {UI_EventKind::MiddleDrag, "mdrag", true},
    {UI_EventKind::MouseLeave, "leave", true},     {UI_EventKind::MouseEnter, "enter", true},
    {UI_EventKind::KeyDown, "keydown", true},      {UI_EventKind::KeyUp, "keyup", true},
};

// An event of the class its kind calls for.
std::unique_ptr<UI_Event> MakeEvent(int kind)
{
    // The class matters as much as the kind: a mouse kind in a plain UI_Event reaches no handler,
    // so a wrong choice here would fail the table test with an empty log.
    if (kind == UI_EventKind::Tick)
        return std::make_unique<UI_TimeEvent>(7.0, 6.0);
    if (UI_IsMouseKind(kind))
        return std::make_unique<UI_MouseEvent>(kind, OS_MouseState());
    if (kind == UI_EventKind::KeyDown || kind == UI_EventKind::KeyUp)
        return std::make_unique<UI_KeyEvent>(kind, OS_KeyEvent());
    return std::make_unique<UI_Event>(kind);
}

} // namespace

TEST(UIEvents, EachKindReachesItsHandlerAndOnlyInputCanBeConsumed)
{
    for (const KindCase& c : kKinds) {
        for (bool consume : {false, true}) {
            // A fresh log for each round, so a name left from the previous kind cannot pass for a
            // hit.
            HandlerLog r;
            r.consume = consume;
            auto e = MakeEvent(c.kind);
            r.OnEvent(e.get());
            EXPECT_EQ(r.last, c.handler) << "kind " << c.kind;
            // The flag is cleared when both hold. Init with consume set stays unhandled, and so
            // does LeftDown with consume off.
            EXPECT_EQ(e->unhandled, !(consume && c.consumable)) << "kind " << c.kind;
        }
    }
}

TEST(UIEvents, PaintKindZeroAndForeignPayloadsReachNoHandler)
{
    // One log serves the whole test and is never reset, so a handler reached by an earlier event
    // would also fail the later checks.
    HandlerLog r;
    for (int kind : {int(UI_EventKind::Paint), 0, 24, -1}) {
        UI_Event e(kind);
        r.OnEvent(&e);
        EXPECT_EQ(r.last, "") << kind;
        EXPECT_TRUE(e.unhandled);
    }
    // A mouse kind without the mouse payload is not read as one.
    UI_Event bare(UI_EventKind::LeftDown);
    r.OnEvent(&bare);
    EXPECT_EQ(r.last, "");
    UI_ValueChangedEvent changed(nullptr);
    r.OnEvent(&changed);
    EXPECT_TRUE(changed.unhandled);
    // Passes by returning: a null event has to be ignored, not dereferenced.
    r.OnEvent(nullptr);
}

TEST(UIEvents, ClassRecords)
{
    auto view = std::make_shared<UI_View>();
    // Views are objects but not responders, although they take part in the event walk.
    EXPECT_FALSE(IsKindOf<UI_Responder>(view.get()));
    EXPECT_TRUE(IsKindOf<UI_View>(view.get()));
    EXPECT_TRUE(IsKindOf<UI_Object>(view.get()));

    UI_Content content;
    // UI_Content and UI_App have no record of their own and answer with that of UI_Responder. The
    // addresses are compared, so a copy of the record would not do.
    EXPECT_EQ(content.GetClassInfo(), &UI_Responder::classInfo);
    UI_App app;
    EXPECT_EQ(app.GetClassInfo(), &UI_Responder::classInfo);
    UI_OrvWindow window;
    EXPECT_STREQ(window.GetClassInfo()->name, "UI_OrvWindow");
    EXPECT_TRUE(IsKindOf<UI_Window>(&window));
    EXPECT_TRUE(IsKindOf<UI_Responder>(&window));

    UI_ValueChangedEvent changed(view.get());
    UI_Event* e = &changed;
    // The cast goes by the class of the event, not by the static type of the pointer: its own
    // class and the base succeed, sibling classes give null.
    EXPECT_EQ(UI_EventCast<UI_ValueChangedEvent>(e), &changed);
    EXPECT_EQ(UI_EventCast<UI_CameraEvent>(e), nullptr);
    EXPECT_EQ(UI_EventCast<UI_MouseEvent>(e), nullptr);
    EXPECT_NE(UI_EventCast<UI_Event>(e), nullptr);
}

namespace {

// root { a (hidden) { a1 }, b, c }, all recording into one log.
struct Tree {
    // The views keep a pointer to this log. It is declared before them and so is destroyed after
    // them.
    std::vector<std::string> log;
    std::shared_ptr<RecordingView> root, a, a1, b, c;

    Tree()
    {
        auto make = [this](const char* n) {
            auto v = std::make_shared<RecordingView>(&log);
            // The id becomes the prefix of the view's log entries, as in "a1:ldown".
            v->SetAttributes(LRV_Dict{{"id", n}});
            return v;
        };
        root = make("root"), a = make("a"), a1 = make("a1"), b = make("b"), c = make("c");
        root->AddChild(a);
        a->AddChild(a1);
        root->AddChild(b);
        root->AddChild(c);
        // Hiding a also hides a1 below it, which lets the tests show that SendDown visits hidden
        // branches.
        a->SetHidden(true);
    }
};

} // namespace

TEST(UIEvents, LifecycleAndTickReachEveryViewHiddenOrNot)
{
    Tree t;
    UI_Event init(UI_EventKind::Init);
    t.root->SendDown(&init);
    UI_TimeEvent tick(1, 0);
    t.root->SendDown(&tick);
    // Parents come before their children, and siblings follow in the order of AddChild.
    EXPECT_EQ(t.log, (std::vector<std::string>{"root:init", "a:init", "a1:init", "b:init", "c:init", "root:tick",
                                               "a:tick", "a1:tick", "b:tick", "c:tick"}));
}

TEST(UIEvents, ConsumedEventGoesNoFurtherDownOrUp)
{
    Tree t;
    t.a1->SetAttributes(LRV_Dict{{"eat", "down"}});
    UI_MouseEvent down(UI_EventKind::LeftDown, OS_MouseState());
    // SendDown does no hit testing: the hidden a and a1 are offered the press as well.
    t.root->SendDown(&down);
    EXPECT_FALSE(down.unhandled);
    // b and c come after the consumer a1 and are never offered the event.
    EXPECT_EQ(t.log, (std::vector<std::string>{"root:ldown", "a:ldown", "a1:ldown"}));

    // The views append to the log, so the entries of the first walk have to go before the second.
    // The a1 view still eats "down", which doesn't stop the release.
    t.log.clear();
    t.a->SetAttributes(LRV_Dict{{"eat", "up"}});
    UI_MouseEvent up(UI_EventKind::LeftUp, OS_MouseState());
    t.a1->SendUp(&up);
    EXPECT_FALSE(up.unhandled);
    // The walk starts at a1 itself and ends at a; root is not reached.
    EXPECT_EQ(t.log, (std::vector<std::string>{"a1:lup", "a:lup"}));
}

TEST(UIEvents, UnconsumedEventBubblesPastTheRootToTheWindowContent)
{
    // The content records what reaches it.
    struct Content : UI_Content {
        std::vector<int> kinds;
        void SendUp(UI_Event* e) override { kinds.push_back(e->kind); }
    } content;
    // Declared before the tree, so the views are destroyed while the window they point to still
    // exists.
    UI_OrvWindow window;
    window.content = &content;
    Tree t;
    // Gives the views their window; past the root, the event reaches the content by way of it.
    t.root->SetSubtreeWindow(&window);
    UI_KeyEvent key(UI_EventKind::KeyDown, OS_KeyEvent());
    t.b->SendUp(&key);
    // Bubbling visits ancestors, not siblings: a and c see nothing of b's key.
    EXPECT_EQ(t.log, (std::vector<std::string>{"b:keydown", "root:keydown"}));
    EXPECT_EQ(content.kinds, std::vector<int>{UI_EventKind::KeyDown});
}

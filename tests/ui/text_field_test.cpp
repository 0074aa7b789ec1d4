#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "base/command_text.h"
#include "fixture_widgets.h"
#include "ui/batch.h"
#include "ui/text_field.h"
#include "ui/text_wrap.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace {

// A content that counts the value-changed events bubbling past the root.
class ChangeContent : public UI_Content {
public:
    void SendUp(UI_Event* e) override
    {
        if (auto* c = UI_EventCast<UI_ValueChangedEvent>(e))
            changed.push_back(c->view);
    }
    std::vector<UI_View*> changed;
};

// Text fields in a window without an operating-system window, DejaVu Sans
// Mono in slot 0 (every unit the same advance).
class UITextField : public UIFonts {
protected:
    void SetUp() override
    {
        UIFonts::SetUp();
        table().LoadFont(0, kDejaVuMono, LRV_Vec2f(1, 1), false);
        window.content = &content;
        window.onRunCommand = [this](const std::string& line) {
            commands.push_back(line);
            return true;
        };
        RegisterFixtureWidgets(loader, nullptr);
    }
    void TearDown() override
    {
        window.SetRoot(nullptr);
        window.content = nullptr;
        UIFonts::TearDown();
    }
    void Load(const std::string& children)
    {
        const std::string text = "group : ( id : root  minSize : '400 300' ) : {\n" + children + "}\n";
        window.SetRoot(loader.LoadText(&window, "fields.ui", text.c_str()));
        ASSERT_TRUE(window.GetRoot());
        window.LayoutRoot();
    }
    // By name anywhere in the tree, masked subtrees included.
    UI_TextField* Field(const char* name)
    {
        for (UI_View* v : UI_ViewRange(window.GetRoot()))
            if (v->name == name && IsKindOf<UI_TextField>(v))
                return static_cast<UI_TextField*>(v);
        return nullptr;
    }
    void Focus(const char* name) { window.SetKeyFocus(Field(name)); }
    bool Key(int code, int modifiers = 0, bool repeat = false)
    {
        OS_KeyEvent k;
        k.keyCode = code;
        k.modifiers = modifiers;
        k.repeat = repeat ? 1 : 0;
        UI_KeyEvent e(UI_EventKind::KeyDown, k);
        window.keyFocus->SendUp(&e);
        return !e.unhandled;
    }
    void Type(const std::u16string& text, int modifiers = 0)
    {
        for (char16_t c : text) {
            OS_KeyEvent k;
            k.character = c;
            k.modifiers = modifiers;
            window.OnKeyDown(k);
        }
    }
    OS_MouseState& Mouse(float x, float y)
    {
        window.mouse.SetPosition(LRV_Vec2f(x, y));
        return window.mouse;
    }

    UI_OrvWindow window;
    ChangeContent content;
    UI_Loader loader;
    std::vector<std::string> commands;
};

// Field frames below: rect x y w h from the top-left of the 400 x 300 root.
const char* const kField = "textSize : '16'  rect : '10 10 200 30'";

TEST_F(UITextField, APercentFieldShowsHundredthsAndCommitsFractions)
{
    Load(std::string("textField : ( id : pct  format : '%'  value : '0.25'  onEnter : 'set pct'  ") + kField + " )\n");
    UI_TextField* f = Field("pct");
    EXPECT_EQ(f->GetText(), "25");

    Focus("pct");
    EXPECT_TRUE(Key(OS_KEY_A, OS_MOD_CTRL));
    Type(u"30");
    EXPECT_TRUE(Key(OS_KEY_ENTER));
    EXPECT_EQ(GetDictValue(f->attributes, "value"), "0.300000");
    EXPECT_EQ(f->GetText(), "30"); // the value came back through the in-format
    EXPECT_EQ(commands, (std::vector<std::string>{"set pct 30"})); // the raw text
    EXPECT_EQ(content.changed, (std::vector<UI_View*>{f}));
}

TEST_F(UITextField, ABoundFieldCommitsIntoItsSetting)
{
    float opacity = 0.5f;
    content.RegisterValue("opacity", &opacity);
    Load(std::string("textField : ( id : f  format : ie3  bind : 'value : opacity'  ") + kField + " )\n");
    content.AddViewBindings(window.GetRoot());
    UI_TextField* f = Field("f");
    EXPECT_EQ(f->GetText(), "500");

    f->EnterText("125", false);
    EXPECT_FLOAT_EQ(opacity, 0.125f);
    EXPECT_EQ(f->GetText(), "125");
    EXPECT_EQ(f->committed, "125");
}

TEST_F(UITextField, QuotedTextNeverSplitsOrEndsTheLine)
{
    Load(std::string("textField : ( id : f  quote : '1'  onEnter : open  ") + kField + " )\n");
    const std::string typed = "a|quit ]--] ]-] x";
    Field("f")->EnterText(typed, false);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], "open " + QuoteAsLongBlock(typed));
    std::vector<std::pair<std::string, std::string>> pairs;
    ParseCommandText(&pairs, commands[0].c_str(), "");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, "open");
    EXPECT_EQ(pairs[0].second, QuoteAsLongBlock(typed));
}

TEST_F(UITextField, HistoryKeepsTwentyTrimmedDistinctEntries)
{
    Load(std::string("textField : ( id : cmd  history : '1'  ") + kField + " )\n");
    UI_TextField* f = Field("cmd");
    Focus("cmd");
    f->EnterText(" a ", false);
    f->EnterText("b", false);
    f->EnterText("a", false);
    f->EnterText("   ", false);
    EXPECT_EQ(f->history.entries, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(f->history.index, 2);

    Key(OS_KEY_UP);
    EXPECT_EQ(f->GetText(), "a");
    Key(OS_KEY_UP);
    Key(OS_KEY_UP); // stays on the first
    EXPECT_EQ(f->GetText(), "b");
    EXPECT_EQ(f->history.index, 0);
    Key(OS_KEY_DOWN);
    Key(OS_KEY_DOWN); // stays on the last
    EXPECT_EQ(f->GetText(), "a");
    EXPECT_EQ(f->history.index, 1);

    for (int i = 0; i < 21; ++i)
        f->EnterText(std::string("t").append(std::to_string(i)), false);
    ASSERT_EQ(f->history.entries.size(), 20u);
    EXPECT_EQ(f->history.entries.front(), "t1");
    EXPECT_EQ(f->history.entries.back(), "t20");
}

TEST_F(UITextField, OnceAndEnterCommitOnlyChangedTextsWhenTheFocusGoes)
{
    Load(std::string("textField : ( id : home  once : '1'  enter : '1'  onEnter : home  ") + kField +
         " )\n"
         "textField : ( id : f  once : '1'  enter : '1'  onEnter : f  textSize : '16'  rect : '10 60 200 30' )\n");
    window.defaultFocus = Field("home");

    // The default focus view itself ignores Enter.
    Focus("home");
    Type(u"x");
    Key(OS_KEY_ENTER);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(window.keyFocus, Field("home"));

    // Leaving it for another field commits its changed text.
    Focus("f");
    EXPECT_EQ(commands, (std::vector<std::string>{"home x"}));

    // Another field gives the focus back, which commits its changed text once.
    Type(u"42");
    Key(OS_KEY_ENTER);
    EXPECT_EQ(window.keyFocus, Field("home"));
    EXPECT_EQ(commands, (std::vector<std::string>{"home x", "f 42"}));
    Focus("f");
    Key(OS_KEY_ENTER); // unchanged: nothing more
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(Field("f")->buffer.caret, 0); // focus loss resets the caret
}

TEST_F(UITextField, EnterAndEscapeGiveTheKeyboardBack)
{
    // A value field and a command line that empties after each commit; the
    // keyboard's home is another view (the editor's scene view).
    Load(std::string("textField : ( id : home  ") + kField +
         " )\n"
         "textField : ( id : v  value : '7'  onEnter : v  textSize : '16'  rect : '10 60 200 30' )\n"
         "textField : ( id : c  clear : '1'  history : '1'  onEnter : c  textSize : '16'  rect : '10 110 200 30' )\n");
    window.defaultFocus = Field("home");

    // Escape: what was typed goes, nothing is committed, the keys go home.
    Focus("v");
    Type(u"42");
    EXPECT_TRUE(Key(OS_KEY_ESC));
    EXPECT_EQ(window.keyFocus, Field("home"));
    EXPECT_EQ(Field("v")->GetText(), "7");
    Focus("c");
    Type(u"xy");
    EXPECT_TRUE(Key(OS_KEY_ESC));
    EXPECT_EQ(window.keyFocus, Field("home"));
    EXPECT_EQ(Field("c")->GetText(), "");
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(content.changed.empty());

    // Enter: committed, and the keys go home.
    Focus("v");
    EXPECT_TRUE(Key(OS_KEY_A, OS_MOD_CTRL));
    Type(u"5");
    EXPECT_TRUE(Key(OS_KEY_ENTER));
    EXPECT_EQ(window.keyFocus, Field("home"));
    EXPECT_EQ(Field("v")->GetText(), "5");
    // What Escape dropped is not glued to the next line.
    Focus("c");
    Type(u"14");
    Key(OS_KEY_ESC);
    Focus("c");
    Type(u"run");
    EXPECT_TRUE(Key(OS_KEY_ENTER));
    EXPECT_EQ(window.keyFocus, Field("home"));
    EXPECT_EQ(commands, (std::vector<std::string>{"v 5", "c run"}));
    // Up brings back the last line committed, not the one dropped.
    Focus("c");
    Key(OS_KEY_UP);
    EXPECT_EQ(Field("c")->GetText(), "run");
}

TEST_F(UITextField, KeysEditTheText)
{
    Load(std::string("textField : ( id : f  ascii : '1'  ") + kField + " )\n");
    UI_TextField* f = Field("f");
    Focus("f");
    Type(u"abc\u00e9d");
    EXPECT_EQ(f->GetText(), "abcd"); // above 126 refused with "ascii"
    Type(u"x", OS_MOD_CTRL);         // not inserted while Ctrl is held
    EXPECT_EQ(f->GetText(), "abcd");

    struct Step {
        int key, modifiers;
        bool consumed;
        const char* text;
        int caret, anchor;
    };
    const Step steps[] = {
        {OS_KEY_LEFT, 0, true, "abcd", 3, 3},
        {OS_KEY_BACK, 0, true, "abd", 2, 2},
        {OS_KEY_DELETE, 0, true, "ab", 2, 2},
        {OS_KEY_HOME, OS_MOD_SHIFT, true, "ab", 0, 2},
        {OS_KEY_END, 0, true, "ab", 2, 2},
        {OS_KEY_LEFT, OS_MOD_SHIFT, true, "ab", 1, 2},
        {OS_KEY_DELETE, 0, true, "a", 1, 1},
        {OS_KEY_F5, 0, false, "a", 1, 1},
        {OS_KEY_B, OS_MOD_CTRL, false, "a", 1, 1},
        {OS_KEY_A, OS_MOD_CTRL | OS_MOD_SHIFT, false, "a", 1, 1},
        {OS_KEY_A, OS_MOD_CTRL, true, "a", 1, 0},
        {OS_KEY_G, 0, true, "a", 1, 0}, // a key without a character
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(OS_KeyNames[s.key]);
        EXPECT_EQ(Key(s.key, s.modifiers), s.consumed);
        EXPECT_EQ(f->GetText(), s.text);
        EXPECT_EQ(f->buffer.caret, s.caret);
        EXPECT_EQ(f->buffer.anchor, s.anchor);
    }
    // A repeated Ctrl+A is not taken.
    f->buffer.caret = f->buffer.anchor = 0;
    EXPECT_FALSE(Key(OS_KEY_A, OS_MOD_CTRL, true));
}

TEST_F(UITextField, MaxLengthCutsTheText)
{
    Load(std::string("textField : ( id : f  text : abcdefgh  ") + kField + " )\n");
    UI_TextField* f = Field("f");
    f->SetAttributes(LRV_Dict{{"maxLength", "3"}});
    EXPECT_EQ(f->GetText(), "abc");
    EXPECT_EQ(f->buffer.caret, 3);
    Focus("f");
    Type(u"z");
    EXPECT_EQ(f->GetText(), "abc");
    f->SetAttributes(LRV_Dict{{"maxLength", "-1"}});
    Type(u"z");
    EXPECT_EQ(f->GetText(), "abcz");
}

TEST_F(UITextField, CaretIndexFollowsTheAlignment)
{
    // Frames 200 wide at x 10; ten units of text.
    Load(std::string("textField : ( id : l  text : '0123456789'  textAlign : '1'  ") + kField +
         " )\n"
         "textField : ( id : c  text : '0123456789'  textAlign : '2'  textSize : '16'  rect : '10 60 200 30' )\n"
         "textField : ( id : r  text : '0123456789'  textAlign : '3'  textSize : '16'  rect : '10 110 200 30' )\n");
    const float w = Field("l")->buffer.advances[0];
    ASSERT_GT(w, 0);
    struct Case {
        const char* field;
        float x; // point in the field
        int index;
    };
    const float mid = 110; // centre of the frames
    const Case cases[] = {
        {"l", 10, 0},
        {"l", 10 + 2.4f * w, 2},
        {"l", 10 + 2.6f * w, 3},
        {"l", 205, 10},
        {"l", 0, 0},
        {"c", mid, 5},
        {"c", mid - 5 * w, 0},
        {"c", mid + 1.6f * w, 7},
        {"r", 210, 10},
        {"r", 210 - 3.4f * w, 7},
        {"r", 210 - 3.6f * w, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.x));
        EXPECT_EQ(Field(c.field)->CaretIndexAt(LRV_Vec2f(c.x, 0)), c.index);
    }
}

TEST_F(UITextField, ADoubleClickSelectsAllAndAFollowingDragChangesNothing)
{
    Load(std::string("textField : ( id : f  text : hello  ") + kField + " )\n");
    UI_TextField* f = Field("f");
    const float y = 300 - 25;
    const float w = f->buffer.advances[0];
    const auto press = [&](float x) {
        Mouse(x, y).buttonDown[0] = 1;
        window.OnLeftButtonDown(window.mouse);
    };
    const auto drag = [&](float x) { window.OnLeftDrag(Mouse(x, y)); };
    const auto release = [&]() {
        window.mouse.buttonDown[0] = 0;
        window.OnLeftButtonUp(window.mouse);
    };
    // A press places the caret; a drag selects from there.
    press(10 + 2 * w);
    EXPECT_EQ(window.keyFocus, f);
    EXPECT_EQ(f->buffer.caret, 2);
    drag(10 + 4 * w);
    EXPECT_EQ(f->buffer.caret, 4);
    EXPECT_EQ(f->buffer.anchor, 2);
    release();

    // Two presses at one place: everything selected, and a drag right after
    // changes nothing until the release.
    press(10 + 1 * w);
    release();
    EXPECT_EQ(f->buffer.caret, 1);
    press(10 + 1 * w + 2);
    EXPECT_EQ(f->buffer.anchor, 0);
    EXPECT_EQ(f->buffer.caret, 5);
    drag(10 + 3 * w);
    EXPECT_EQ(f->buffer.anchor, 0);
    EXPECT_EQ(f->buffer.caret, 5);
    release();
    EXPECT_FALSE(f->pressed);

    // Shift+press extends from the anchor.
    f->buffer.caret = f->buffer.anchor = 1;
    f->clickPending = false;
    window.mouse.modifiers = OS_MOD_SHIFT;
    press(10 + 3 * w);
    EXPECT_EQ(f->buffer.anchor, 1);
    EXPECT_EQ(f->buffer.caret, 3);
    release();
}

// Two presses make a double click by when they happened (the times their
// events carry), not by when they are handled: presses that waited together
// through a slow frame but happened half a second apart are two clicks, and
// presses 0.1 s apart handled long after each other are a double click.
TEST_F(UITextField, ADoubleClickCountsByWhenThePressesHappened)
{
    Load(std::string("textField : ( id : f  text : hello  ") + kField + " )\n");
    UI_TextField* f = Field("f");
    const float y = 300 - 25, x = 10 + 1.2f * f->buffer.advances[0];
    struct Case {
        const char* what;
        double gap;
        bool selectsAll;
    } cases[] = {
        {"happened 0.5 s apart", 0.5, false},
        {"happened 0.1 s apart", 0.1, true},
    };
    double at = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f->clickPending = false;
        for (double time : {at, at + c.gap}) {
            Mouse(x, y).buttonDown[0] = 1;
            window.mouse.time = time;
            window.OnLeftButtonDown(window.mouse);
            window.mouse.buttonDown[0] = 0;
            window.OnLeftButtonUp(window.mouse);
        }
        EXPECT_EQ(f->buffer.anchor == 0 && f->buffer.caret == 5, c.selectsAll)
            << f->buffer.anchor << " " << f->buffer.caret;
        at += 10;
    }
}

TEST_F(UITextField, DraggingBeyondTheEdgeScrollsOneUnitPerStep)
{
    // A field of ten units' room holding thirty units.
    Load(std::string("textField : ( id : f  textSize : '16'  rect : '10 10 100 30' )\n"));
    UI_TextField* f = Field("f");
    f->SetText("abcdefghijklmnopqrstuvwxyz0123");
    const float unit = f->buffer.Width(0, 1);
    ASSERT_GT(unit, 0);
    const int visible = f->buffer.windowEnd;
    ASSERT_GT(visible, 3);
    ASSERT_LT(visible, 20);

    // Press inside, drag far right of the field: the caret stops at the
    // window's end, then walks one unit per 0.05 s towards the unit under the
    // cursor, scrolling the text.
    const float y = 300 - 25;
    Mouse(10 + 2.1f * unit, y).buttonDown[0] = 1;
    window.OnLeftButtonDown(window.mouse);
    EXPECT_EQ(f->buffer.caret, 2);
    window.OnLeftDrag(Mouse(110 + 5.1f * unit, y));
    EXPECT_EQ(f->buffer.caret, visible);
    EXPECT_EQ(f->buffer.anchor, 2);
    double now = 1;
    for (int i = 1; i <= 4; ++i) {
        f->OnTick(now + 0.06, now);
        now += 0.06;
        EXPECT_EQ(f->buffer.caret, visible + i);
        EXPECT_EQ(f->buffer.windowEnd, visible + i);
    }
    f->OnTick(now + 0.03, now); // under 0.05 s: no step
    EXPECT_EQ(f->buffer.caret, visible + 4);
    EXPECT_EQ(f->buffer.anchor, 2);
}

TEST_F(UITextField, TabAndArrowsMoveBetweenFieldsOfTheScope)
{
    Load("group : ( id : form  masked : '1' ) : {\n"
         "  textField : ( id : a  rect : '10 10 100 20' )\n"
         "  textField : ( id : hid  hidden : '1'  rect : '10 40 100 20' )\n"
         "  group : ( id : inner ) : { textField : ( id : b  rect : '10 70 100 20' ) }\n"
         "  textField : ( id : c  rect : '10 100 100 20' )\n"
         "}\n"
         "textField : ( id : outside  rect : '10 200 100 20' )\n"
         "layer : ( id : sheet  rect : '200 0 200 300' ) : {\n"
         "  textField : ( id : d  rect : '10 10 100 20' )\n"
         "  textField : ( id : e  rect : '10 40 100 20' )\n"
         "}\n");
    Focus("a");
    Key(OS_KEY_TAB);
    EXPECT_EQ(window.keyFocus, Field("b")); // hidden field skipped
    Key(OS_KEY_DOWN);
    EXPECT_EQ(window.keyFocus, Field("c"));
    Key(OS_KEY_TAB); // the last in its masked scope: no wrap, no way out
    EXPECT_EQ(window.keyFocus, Field("c"));
    Key(OS_KEY_UP);
    EXPECT_EQ(window.keyFocus, Field("b"));
    Key(OS_KEY_UP);
    Key(OS_KEY_UP);
    EXPECT_EQ(window.keyFocus, Field("a"));

    // A layer is a scope too; outside any scope the whole tree is one.
    Focus("e");
    Key(OS_KEY_TAB);
    EXPECT_EQ(window.keyFocus, Field("e"));
    Key(OS_KEY_UP);
    EXPECT_EQ(window.keyFocus, Field("d"));
    Key(OS_KEY_UP);
    EXPECT_EQ(window.keyFocus, Field("d"));
    Focus("outside");
    Key(OS_KEY_TAB);
    EXPECT_EQ(window.keyFocus, Field("d"));
    Key(OS_KEY_UP); // back out of the layer: the last field before it
    EXPECT_EQ(window.keyFocus, Field("d"));
}

// A notice (a refused console line, a file not saved) shows in place of the
// placeholder, focused or not, however long the ticks run: it goes at the
// user's next action in the window (a key, a button pressed there), whatever
// its kind. Hints set meanwhile wait behind it and show once it has gone; a
// notice shown after the action stays.
TEST_F(UITextField, ANoticeOutlastsHintsAndTicksAndGoesAtTheNextAction)
{
    Load(std::string("textField : ( id : bar  default : 'console'  ") + kField + " )\n");
    UI_TextField* f = Field("bar");
    EXPECT_EQ(f->ShownPlaceholder(), "console");
    const auto tick = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.015)
            f->OnTick(100.0 + t + 0.015, 100.0 + t);
    };
    const auto press = [&](int button) {
        OS_MouseState& m = Mouse(300, 200);
        if (button == 0)
            window.OnLeftButtonDown(m);
        else
            window.OnRightButtonDown(m);
    };
    const struct {
        UI_NoticeKind kind;
        std::function<void()> act;
    } cases[] = {
        {UI_NoticeKind::Refusal, [&] { Type(u"a"); }},
        {UI_NoticeKind::Warning, [&] { press(0); }},
        {UI_NoticeKind::Result, [&] { press(1); }},
    };
    for (const auto& c : cases) {
        f->ShowNotice("x.vox was not saved", c.kind);
        EXPECT_EQ(f->NoticeKind(), c.kind);
        tick(60.0);
        EXPECT_EQ(f->ShownPlaceholder(), "x.vox was not saved");
        c.act();
        EXPECT_EQ(f->ShownPlaceholder(), "console");
    }
    f->SetAttributes(LRV_Dict{{"notice", "size : size -5 is below 0"}});
    f->SetAttributes(LRV_Dict{{"default", "x:1 y:2 z:3"}});
    tick(10.0);
    EXPECT_EQ(f->ShownPlaceholder(), "size : size -5 is below 0");
    EXPECT_EQ(f->NoticeKind(), UI_NoticeKind::Refusal);
    Type(u"b");
    EXPECT_EQ(f->ShownPlaceholder(), "x:1 y:2 z:3");
    tick(0.1);
    EXPECT_EQ(f->Notice(), "");
}

// A notice shows whole: it wraps onto the lines the field's width needs
// (after a blank, else after a '/', else at the edge), each line no wider
// than the room, the lines giving the notice back, and the field asks for
// their height while it shows; past four lines the last one ends with a
// hint to click. The placeholder keeps its one line.
TEST_F(UITextField, ANoticeWrapsOntoTheLinesItNeedsAndTheFieldGrows)
{
    // Every unit of DejaVu Sans Mono has the same advance: 200 points hold
    // 21 units at 16 points.
    Load(std::string("textField : ( id : bar  default : 'console'  ") + kField +
         " )\ntextField : ( id : wide  textSize : '16'  rect : '10 50 380 30' )\n");
    UI_TextField* f = Field("bar");
    const float oneLine = f->GetMinSize().y();
    EXPECT_EQ(f->ShownLines().lines.size(), 1u);
    const UI_TextStyle style = f->ShownLines().style;
    const float room = UI_TextRoom(style, f->frame);
    const auto unitsIn = [&](float width) { return size_t(width / UI_TextWidth(style, u"x")); };
    ASSERT_EQ(unitsIn(room), 21u);
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"x.vox was not saved: the folder is read-only", {"x.vox was not saved: ", "the folder is ", "read-only"}},
        {"open : a/very/long/path/without/a/blank.vox", {"open : ", "a/very/long/path/", "without/a/blank.vox"}},
        {std::string(50, 'x'), {std::string(21, 'x'), std::string(21, 'x'), std::string(8, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        f->ShowNotice(c.text, UI_NoticeKind::Refusal);
        const UI_FieldLines shown = f->ShownLines();
        EXPECT_FALSE(shown.cut);
        std::vector<std::string> lines;
        for (const std::u16string& line : shown.lines) {
            EXPECT_LE(UI_WrappedLineWidth(shown.style, line), room);
            lines.push_back(WideToUtf8(line));
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_FLOAT_EQ(f->GetMinSize().y(), float(lines.size()) * 16 * 1.3f + 8);
    }

    // Past four lines: the last one ends with the hint, within the room.
    UI_TextField* wide = Field("wide");
    wide->ShowNotice(std::string(400, 'y'), UI_NoticeKind::Warning);
    const UI_FieldLines cut = wide->ShownLines();
    EXPECT_TRUE(cut.cut);
    ASSERT_EQ(cut.lines.size(), 4u);
    const std::string hint = "\xe2\x80\xa6 (click for the whole text)"; // 28 units
    EXPECT_EQ(WideToUtf8(cut.lines.back()), std::string(unitsIn(UI_TextRoom(style, wide->frame)) - 28, 'y') + hint);
    EXPECT_LE(UI_WrappedLineWidth(cut.style, cut.lines.back()), UI_TextRoom(cut.style, wide->frame));
    f->ShowNotice(std::string(400, 'y'), UI_NoticeKind::Warning); // the hint alone, where nothing fits beside it
    EXPECT_EQ(WideToUtf8(f->ShownLines().lines.back()), hint);

    // Seen: the placeholder's one line again.
    Type(u"a");
    f->OnTick(1.015, 1.0);
    EXPECT_EQ(f->ShownLines().lines.size(), 1u);
    EXPECT_FLOAT_EQ(f->GetMinSize().y(), oneLine);
}

TEST_F(UITextField, TheCursorIsAnIBeamOverTheField)
{
    Load(std::string("textField : ( id : f  ") + kField + " )\n");
    window.SetHoverView(Field("f"));
    EXPECT_EQ(window.cursorShape, OS_CursorShape::IBeam);
    window.SetHoverView(window.GetRoot());
    EXPECT_EQ(window.cursorShape, OS_CursorShape::Arrow);
}

} // namespace

/*
 * Checks when buttons and switches react to the mouse and which command lines they run. Each test
 * loads a small layout, sends presses, releases and ticks through the widget fixture, and reads
 * the commands with `Lines`, which also empties the record, so a later check sees only what came
 * after the previous one. Button tests deal with repeating, delayed clicks and modifier keys.
 * Switch tests deal with the stored value, its binding to a setting, and the panel kind that shows
 * and hides other views instead of running commands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "ui/button.h"
#include "ui/button_delegates.h"
#include "ui/switch.h"
#include "ui/switch_delegates.h"
#include "widget_fixture.h"

namespace {

using Lines_t = std::vector<std::string>;

// Buttons 100 x 20 at the top left of a 400 x 300 root.
class UIButton : public WidgetTest {
protected:
    UI_Button* LoadButton(const std::string& attributes)
    {
        // The rectangle is given from the top left, while mouse positions count upwards from the
        // bottom. In a root 300 high the button covers y from 280 to 300, so (50, 290) is its
        // centre. The extra attributes follow the common ones, which already set the command "go".
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  button : ( id : b  rect : '0 0 100 20'  onClick : go  " +
             attributes + " )\n}\n");
        return Get<UI_Button>("b");
    }
    // Ticks of 0.04 s for `seconds`; the number of command lines run.
    size_t Hold(double seconds)
    {
        // The small margin absorbs rounding in the sum of 0.04 steps, which could otherwise add a
        // tick: 0.44 s has to be exactly 11 ticks.
        for (double t = 0; t < seconds - 1e-9; t += 0.04)
            Tick(0.04);
        return Lines().size();
    }
};

} // namespace

TEST_F(UIButton, ARepeatedButtonClicksAtThePressThenAfterTheFirstDelayThenEveryStep)
{
    LoadButton("repeated : '1'  timeStep : '0.1'");
    Press(50, 290);
    EXPECT_EQ(Lines(), (Lines_t{"go"}));
    EXPECT_EQ(Hold(0.44), 0u); // not before 0.45 s
    EXPECT_EQ(Hold(0.04), 1u); // 0.48 s
    // 13 ticks hold four full groups of three, with one tick left over.
    EXPECT_EQ(Hold(0.52), 4u); // then every 0.12 s (three ticks past 0.1)
    Release(50, 290);
    EXPECT_EQ(Hold(1), 0u);
}

TEST_F(UIButton, ALongTimeStepDelaysTheFirstRepeatAndTinyOnesAreRaised)
{
    UI_Button* b = LoadButton("repeated : '1'  timeStep : '0.5'");
    Press(50, 290);
    // Drops the click made by the press, so that Hold counts repeats alone.
    Lines();
    // A step of 0.5 s is longer than the usual first delay of 0.45 s and replaces it: 12 ticks
    // (0.48 s) are too few, the 13th reaches 0.52 s.
    EXPECT_EQ(Hold(0.48), 0u);
    EXPECT_EQ(Hold(0.04), 1u);
    Release(50, 290);
    b->SetAttributes(LRV_Dict{{"timeStep", "0.001"}});
    EXPECT_DOUBLE_EQ(b->timeStep, UI_Button::kMinTimeStep);
    // Text that is not a number leaves the step as it was.
    b->SetAttributes(LRV_Dict{{"timeStep", "fast"}});
    EXPECT_DOUBLE_EQ(b->timeStep, UI_Button::kMinTimeStep);
}

TEST_F(UIButton, ADelayedButtonClicksOnlyOnAReleaseInsideAndNeverRepeats)
{
    // With both attributes set, "delayed" wins: holding the button for a second runs nothing.
    LoadButton("delayed : '1'  repeated : '1'");
    Press(50, 290);
    EXPECT_EQ(Hold(1), 0u);
    Release(50, 290);
    EXPECT_EQ(Lines(), (Lines_t{"go"}));
    Press(50, 290);
    Release(300, 100); // outside: cancelled
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UIButton, DisablingStopsTheRepeatAndRefusesPresses)
{
    UI_Button* b = LoadButton("repeated : '1'");
    Press(50, 290);
    Lines();
    // Disabling in the middle of a press ends the press at once, so the release that follows is
    // not a click.
    b->SetAttributes(LRV_Dict{{"disabled", "1"}});
    EXPECT_FALSE(b->pressed);
    EXPECT_EQ(Hold(1), 0u);
    Release(50, 290);
    Press(50, 290);
    Release(50, 290);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UIButton, ModifiersPickTheCommand)
{
    LoadButton("onClick1 : shifted");
    struct Case {
        int modifiers;
        const char* line;
    };
    // The key with a number is used only when the modifiers match it exactly, so Shift together
    // with Caps falls back to "onClick". Alt with Shift looks for "onClick2" and falls back too
    // while that key is absent.
    const Case cases[] = {
        {0, "go"},
        {OS_MOD_SHIFT, "shifted"},
        {OS_MOD_ALT | OS_MOD_SHIFT, "go"}, // no "onClick2"
        {OS_MOD_SHIFT | OS_MOD_CAPS, "go"},
        {OS_MOD_CTRL, "go"},
    };
    for (const Case& c : cases) {
        Click(50, 290, c.modifiers);
        EXPECT_EQ(Lines(), (Lines_t{c.line})) << c.modifiers;
    }
    // What counts is that the key exists: an empty command is run as an empty line and no longer
    // falls back to "go".
    Get<UI_Button>("b")->SetAttributes(LRV_Dict{{"onClick2", ""}}); // present, even empty
    Click(50, 290, OS_MOD_ALT | OS_MOD_SHIFT);
    EXPECT_EQ(Lines(), (Lines_t{""}));
}

TEST_F(UIButton, SubclassWordsPickTheLookInAnyCase)
{
    for (const char* word : {"image", "Image", "IMAGE"}) {
        UI_Button* b = LoadButton(std::string("subclass : ") + word);
        EXPECT_NE(dynamic_cast<UI_ButtonRenderDelegate_Image*>(b->renderDelegate.get()), nullptr) << word;
    }
    // "images" is not the word "image", so the whole word has to match; the button gets the text
    // look and the ordinary command control.
    UI_Button* b = LoadButton("subclass : images  text : Go");
    auto* look = dynamic_cast<UI_ButtonRenderDelegate_Text*>(b->renderDelegate.get());
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->text, "Go");
    EXPECT_NE(dynamic_cast<UI_ButtonControlDelegate_Cmd*>(b->controlDelegate.get()), nullptr);
}

// ---------------------------------------------------------------------------
// Switches

class UISwitch : public WidgetTest {
protected:
    UI_Switch* LoadSwitch(const std::string& attributes)
    {
        // No command is set here, unlike for the buttons, so each test names those it wants to
        // see.
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  switch : ( id : s  rect : '0 0 100 20'  " +
             attributes + " )\n}\n");
        return Get<UI_Switch>("s");
    }
};

TEST_F(UISwitch, CommandsFollowTheValue)
{
    struct Case {
        const char* attributes;
        Lines_t lines; // on, then off
    };
    // "onClick" gets the new value appended and takes precedence over "onSelect". The other two
    // run as written, and a missing "onDeselect" still produces an empty line.
    const Case cases[] = {
        {"onClick : x  onSelect : y", {"x 1", "x 0"}},
        {"onSelect : y  onDeselect : z", {"y", "z"}},
        {"onSelect : y", {"y", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        UI_Switch* s = LoadSwitch(c.attributes);
        EXPECT_TRUE(Lines().empty()); // loading runs nothing
        Move(50, 290);
        Click(50, 290);
        EXPECT_EQ(s->value, 1);
        Click(50, 290);
        EXPECT_EQ(s->value, 0);
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(UISwitch, ValueIsPublishedToItsBinding)
{
    int flag = 0;
    // Registered before the layout is loaded, so that the binding finds the setting and can push
    // its value.
    content.RegisterValue("flag", &flag);
    UI_Switch* s = LoadSwitch("bind : 'value : flag'  selected : '1'  value : '0'");
    EXPECT_EQ(s->value, 0); // the binding pushed the setting's 0 over "selected"
    Move(50, 290);
    Click(50, 290);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(GetDictValue(s->attributes, "value"), "1");
    // The way back: a change of the setting reaches the switch without a click.
    content.SetAttributes(LRV_Dict{{"flag", "0"}});
    EXPECT_EQ(s->value, 0);
}

TEST_F(UISwitch, SelectedIsReadAfterValue)
{
    // Nothing is bound here, so no pushed value replaces the 1 as in the test above.
    EXPECT_EQ(LoadSwitch("value : '0'  selected : '1'")->value, 1);
}

TEST_F(UISwitch, ADisabledSwitchShowsPressedButKeepsItsValue)
{
    // This differs from a disabled button, which refuses the press altogether.
    UI_Switch* s = LoadSwitch("disabled : '1'  onClick : x");
    Move(50, 290);
    Press(50, 290);
    EXPECT_TRUE(s->pressed);
    Release(50, 290);
    EXPECT_EQ(s->value, 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UISwitch, ADelayedSwitchTogglesOnAReleaseInsideItsFrame)
{
    UI_Switch* s = LoadSwitch("delayed : '1'");
    Move(50, 290);
    Press(50, 290);
    EXPECT_EQ(s->value, 0);
    Release(50, 290);
    EXPECT_EQ(s->value, 1);
    Press(50, 290);
    Release(200, 100);
    EXPECT_EQ(s->value, 1);
}

TEST_F(UISwitch, ADisclosureSwitchIsHitOnlyOnItsArrowAndLabel)
{
    // No font is loaded here: the label has no width, so only the 20 points
    // of the arrow before the text offset react.
    UI_Switch* s = LoadSwitch("style : '-2'  textOffset : '20 0'  text : Sub  onClick : x");
    // Inside the 100 x 20 rectangle but to the right of the arrow's 20 points, so neither hover
    // nor click takes effect.
    Move(60, 290);
    EXPECT_FALSE(s->hover);
    Press(60, 290);
    Release(60, 290);
    EXPECT_EQ(s->value, 0);
    Move(10, 290);
    EXPECT_TRUE(s->hover);
    Click(10, 290);
    EXPECT_EQ(s->value, 1);
    EXPECT_EQ(Lines(), (Lines_t{"x 1"}));
    s->SetHidden(true);
    EXPECT_FALSE(s->hover);
    // Hover is worked out again from the last mouse position; no new move is sent.
    s->SetHidden(false); // the mouse is still over the arrow
    EXPECT_TRUE(s->hover);
}

TEST_F(UISwitch, PanelsFollowTheSwitchFromTheStart)
{
    Load("rec : ( id : root  minSize : '400 300' ) : {\n"
         "  rec : ( id : before )\n"
         "  group : ( id : row ) : {\n"
         "    switch : ( id : next  subclass : Panel  rect : '0 0 50 20' )\n"
         "    rec : ( id : shown )\n"
         "    switch : ( id : up  subclass : panel  rect : '60 0 50 20'  path : '1 -1'  value : '1' )\n"
         "    switch : ( id : last  subclass : panel  rect : '120 0 50 20' )\n"
         "  }\n"
         "  switch : ( id : names  subclass : panel  rect : '0 40 50 20'  view : 'a b nothing' )\n"
         "  switch : ( id : flips  subclass : panel  rect : '0 80 50 20'  toggle : c )\n"
         "  rec : ( id : a )  rec : ( id : b )  rec : ( id : c )\n"
         "}\n");
    // Looks the view up by its id on every call, so each check sees the current state.
    auto hidden = [&](const char* n) { return Get(n)->hidden; };
    // At Init: off hides the next sibling, on shows the parent's previous
    // sibling, "view" hides a and b, "toggle" flips c once.
    EXPECT_TRUE(hidden("shown"));
    EXPECT_FALSE(hidden("before"));
    EXPECT_TRUE(hidden("a"));
    EXPECT_TRUE(hidden("b"));
    EXPECT_TRUE(hidden("c"));
    EXPECT_FALSE(hidden("last")); // the last child has no next sibling: nothing changed

    // The switches have their centres at (25, 290) for "next", (85, 290) for "up", (25, 250) for
    // "names" and (25, 210) for "flips", because their rectangles count from the top of a root 300
    // high.
    Move(25, 290);
    Click(25, 290);
    EXPECT_FALSE(hidden("shown"));
    Move(85, 290);
    Click(85, 290); // "up" goes off
    EXPECT_TRUE(hidden("before"));
    Move(25, 250);
    Click(25, 250);
    EXPECT_FALSE(hidden("a"));
    EXPECT_FALSE(hidden("b"));
    Move(25, 210);
    Click(25, 210);
    EXPECT_FALSE(hidden("c"));
    // A "toggle" flips its view at every click, whatever state the view was in, so the second
    // click hides c again.
    Click(25, 210);
    EXPECT_TRUE(hidden("c"));
    EXPECT_TRUE(Lines().empty());
}

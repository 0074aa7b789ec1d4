/*
 * Checks how a resizer with a subclass word turns a mouse drag into changes of the text field
 * declared before it, or into commands. The fixture loads a field and a handle from layout text.
 * The tests press on the handle, drag, release, and then compare the field's text with the command
 * lines that were run. One table covers value drags, one drags that are refused, and one colour
 * drags, which send differences instead of writing the field. The last tests cover onResize, the
 * default hints and the look.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/resizer_delegates.h"
#include "ui/text_field.h"
#include "widget_fixture.h"

namespace {

// A text field and a horizontal resizer beside it (the resizer's centre at
// 115, 280), in a root of 400 x 300 points.
class UIResizerDelegates : public WidgetTest {
protected:
    // The three strings are pasted into the layout source. The subclass and the text land between
    // single quotes, so they must not contain one, while resizerAttributes is raw layout syntax
    // and brings its own quotes. Layout y runs down and mouse y runs up: a rect at y 10 with
    // height 20 in a root of 300 has its centre at 280.
    void LoadPair(const std::string& subclass, const std::string& resizerAttributes, const std::string& text)
    {
        Load("group : ( id : root  minSize : '400 300' ) : {\n"
             "  textField : ( id : field  rect : '10 10 100 20'  text : '" +
             text +
             "'  onEnter : set )\n"
             "  resizer : ( id : handle  subclass : '" +
             subclass + "'  axis : '0'  rect : '110 10 10 20'  " + resizerAttributes +
             " )\n"
             "}\n");
    }
    std::string FieldText() { return Get<UI_TextField>("field")->GetText(); }
};

// The new value is the start value plus the whole drag, not a sum of clamped steps. With step 2
// and space 5, a dx of 12 holds two whole steps, so 3 becomes 7; a dx of -20 then gives 3 - 8,
// clamped to 0, although the field stood at 10 before. With mod, 37 * 10 = 370 wraps to 10. Shift
// takes a tenth of the step unless Ctrl is held too. An image keeps its proportions: 210 wide
// gives 105 high.
TEST_F(UIResizerDelegates, ValueDragsFollowTheTable)
{
    struct Step {
        // Distance from the press at x 115, not from the step before.
        float dx;
        const char* text; // the field afterwards
    };
    struct Case {
        const char* subclass;
        const char* attributes;
        const char* start;
        int modifiers;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"int", "range : '0 10'  step : '2'  space : '5'", "3", 0, {{12, "7"}, {100, "10"}, {-20, "0"}}},
        {"INT", "", "0", 0, {{5, "1"}, {-50, "0"}}}, // no range: 0..1
        {"int", "range : '-100 100'  step : '1000000000'", "0", 0, {{3e9f, "100"}, {-3e9f, "-100"}}},
        {"float", "range : '0 360'  step : '10'  mod : '1'", "0", 0,
         {{37, "10.000000"}, {-1, "350.000000"}, {36, "0.000000"}}},
        {"float", "range : '0 100'", "50", OS_MOD_SHIFT, {{5, "50.500000"}, {-600, "0.000000"}}},
        {"float", "range : '0 100'", "50", OS_MOD_SHIFT | OS_MOD_CTRL, {{5, "55.000000"}}},
        {"image", "range : '1 4096'  step : '10'", "200 100", 0, {{1, "210 105"}, {-100, "1 1"}}},
        {"image", "", "200 100", 0, {{3, "1 0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subclass) + " " + c.attributes);
        LoadPair(c.subclass, c.attributes, c.start);
        Press(115, 280, c.modifiers);
        ASSERT_TRUE(Get<UI_Resizer>("handle")->dragging);
        for (const Step& s : c.steps) {
            Drag(115 + s.dx, 280);
            EXPECT_EQ(FieldText(), s.text) << s.dx;
        }
        Release(115, 280);
        const std::vector<std::string> run = Lines();
        ASSERT_FALSE(run.empty());
        EXPECT_EQ(run.back(), std::string("set ") + c.steps.back().text); // committed as if typed
    }
}

// When the press finds nothing usable the drag must not begin, and the later motion and release
// must leave both the field and the command list untouched.
TEST_F(UIResizerDelegates, DragsThatCannotStart)
{
    struct Case {
        const char* subclass;
        const char* attributes;
        const char* text;
    };
    const Case cases[] = {
        {"int", "", "abc"},                   // no number in the field
        {"int", "range : '5 2'", "3"},        // an empty range
        {"int", "path : '0'", "3"},           // the resizer itself is no field
        {"int", "path : '-2'", "3"},          // past the first sibling
        {"image", "", "200"},                 // one number is no size
        {"float", "range : '1 0'", "0.5"},
        {"nothing", "", "3"},                 // an unknown word installs nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subclass) + " " + c.attributes + " " + c.text);
        LoadPair(c.subclass, c.attributes, c.text);
        Press(115, 280);
        EXPECT_FALSE(Get<UI_Resizer>("handle")->dragging);
        Drag(200, 280);
        Release(200, 280);
        EXPECT_EQ(FieldText(), c.text);
        EXPECT_TRUE(Lines().empty());
    }
}

// The command carries the difference from the last value sent, and a step without a difference
// sends nothing. Against 0..255, dragging to -1 and -2 stays clamped at 0, so no line appears.
// With mod the range wraps over 256 values: -1 becomes 255, then 254 (c -1), then 0 (c -254).
TEST_F(UIResizerDelegates, ColourDragsRunTheChangeSinceTheLastStep)
{
    struct Case {
        const char* attributes;
        std::vector<float> drags;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"range : '-255 255'", {1, 2, 1, -1}, {"c 1", "c 1", "c -1", "c -2"}},
        {"range : '0 255'", {-1, -2}, {}},
        {"range : '0 255'  mod : '1'", {-1, -2, 0}, {"c 255", "c -1", "c -254"}},
        {"range : '0 255'  step : '10'  space : '4'", {3, 4, 9}, {"c 10", "c 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The text "x" is no number, yet the drag starts: a colour drag does not read the field.
        LoadPair("color", std::string("onChange : c  ") + c.attributes, "x");
        Press(115, 280);
        for (float dx : c.drags)
            Drag(115 + dx, 280);
        Release(115, 280);
        EXPECT_EQ(Lines(), c.lines);
    }
    // Without a command nothing runs.
    LoadPair("color", "range : '-9 9'", "x");
    Press(115, 280);
    Drag(120, 280);
    EXPECT_TRUE(Lines().empty());
    Release(120, 280);
}

// Float drags count parts of a space: 2 points of 4, times step 2, times 0.1 for Shift, give 0.1.
// The second event moves 4 points back from 117 to 113 and gives -0.2, measured from the previous
// event and not from the press.
TEST_F(UIResizerDelegates, OnResizeGetsEachEventsRelativeChange)
{
    LoadPair("float", "onResize : grow  step : '2'  space : '4'", "1");
    Press(115, 280, OS_MOD_SHIFT);
    Drag(117, 280);
    Drag(113, 280);
    Release(113, 280);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"grow 0.100000", "grow -0.200000"}));
    EXPECT_EQ(FieldText(), "1"); // the field is left alone
}

TEST_F(UIResizerDelegates, WordsGiveDefaultHintsAndTheValueLook)
{
    const struct {
        const char* word;
        const char* hint;
    } words[] = {{"int", "*Drag to Modify Value"},
                 {"float", "*Drag to Modify Value : Small Step [SHIFT]"},
                 {"color", "*Drag to Modify Value : Small Step [SHIFT]"},
                 {"image", "*Drag to Resize Image"}};
    for (const auto& w : words) {
        LoadPair(w.word, "bnSize : '7'  bgColor : '10 20 30'", "1");
        UI_Resizer* r = Get<UI_Resizer>("handle");
        EXPECT_EQ(GetDictValue(r->attributes, "hint"), w.hint);
        auto* look = dynamic_cast<UI_ResizerRenderDelegate_Value*>(r->renderDelegate.get());
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->buttonSize, 7.0f);
        EXPECT_EQ(look->box.bgColor, LRV_RGBA8(10, 20, 30, 255));
    }
    // A hint given in the layout wins over the default of the subclass word.
    LoadPair("int", "hint : mine", "1");
    EXPECT_EQ(GetDictValue(Get<UI_Resizer>("handle")->attributes, "hint"), "mine");
}

} // namespace

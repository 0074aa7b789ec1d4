/*
 * Checks sliders and resizers from their arithmetic up to what they draw. The first tests call the
 * free functions for snapping, clamping and track fractions with tables of edge cases. Fixtures
 * then load layouts and drive the widgets with mouse presses and drags, watching values, command
 * lines and bubbled events; a recording delegate stands in for the code that acts on a resizer's
 * drag. The last tests draw into a batch and read the result from vertex colours and positions, so
 * they need no GL context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ui/batch.h"
#include "ui/resizer.h"
#include "ui/slider.h"
#include "ui/slider_delegates.h"
#include "widget_fixture.h"

namespace {

// Comparisons with NaN are false, so a clamp built from plain comparisons can let it through. The
// tables use it to check that the result is still a number in the range.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Tests count names in content.bubbled, which goes on growing during a test, so the expected
// numbers are running totals.
int CountOf(const std::vector<std::string>& names, const char* name)
{
    return int(std::count(names.begin(), names.end(), name));
}

} // namespace

// The value goes to the nearest step and then into the range: 6 with snap 2.5 is 2.4 steps, so 2
// steps, giving 5. An exclusive range stops one step short of its top, so 10 becomes 9; without a
// snap the flag changes nothing here. NaN gives the minimum.
TEST(UISliderRules, SnapAndClamp)
{
    struct Case {
        float v, min, max, snap;
        bool exclusive;
        float expected;
    };
    const Case cases[] = {
        {3.7f, 0, 10, 1, false, 4},     {3.2f, 0, 10, 1, false, 3},
        {10, 0, 10, 1, true, 9},        {-2, 0, 10, 1, true, 0},
        {6, 0, 10, 2.5f, false, 5},     {7.6f, 0, 10, 2.5f, false, 7.5f},
        {11, 0, 10, 2.5f, false, 10},   {3, 5, 5, 1, false, 5},
        {0.3f, 0, 1, 0, false, 0.3f},   {-1, 0, 1, 0, false, 0},
        {2, 0, 1, 0, false, 1},         {0.5f, 0, 1, 0, true, 0.5f},
        // Far outside the steps, tiny steps and values that are not numbers
        // stay inside the range.
        {1e30f, 0, 10, 1e-30f, false, 10}, {kNaN, 0, 10, 1, false, 0},
        {kNaN, 2, 10, 0, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UI_SliderSnapValue(c.v, c.min, c.max, c.snap, c.exclusive), c.expected)
            << c.v << " in " << c.min << ".." << c.max << " snap " << c.snap << " exclusive " << c.exclusive;
}

// An exclusive range gives each value a cell of the track and rounds down, so 0.37 of 0..10 is 3,
// while the inclusive form rounds 3.7 to 4. The result is not clamped: 1.5 of 0..2 gives 3, and
// keeping it in range is left to whoever stores the value.
TEST(UISliderRules, FractionOfTheTrackToValue)
{
    struct Case {
        float t, min, max, snap;
        bool exclusive;
        float expected;
    };
    const Case cases[] = {
        {0.37f, 0, 10, 1, false, 4}, {0.37f, 0, 10, 1, true, 3}, {0.999f, 0, 10, 1, true, 9},
        {0.5f, 0, 10, 2.5f, false, 5}, {0.25f, 0, 2, 0, false, 0.5f}, {1.5f, 0, 2, 0, false, 3},
        {-0.5f, 0, 10, 1, false, -5},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UI_SliderFractionToValue(c.t, c.min, c.max, c.snap, c.exclusive), c.expected) << c.t;
}

// An exclusive bar fills to the end of the value's cell: (3 + 1) / 10 = 0.4, against 0.3 for an
// inclusive one. Values outside the range give 0 or 1.
TEST(UISliderRules, FillFractionAndTrackFraction)
{
    struct Case {
        float value, min, max, snap;
        bool exclusive;
        float expected;
    };
    const Case cases[] = {
        {3, 0, 10, 1, true, 0.4f}, {3, 0, 10, 1, false, 0.3f}, {1, 0, 2, 0, false, 0.5f},
        {5, 0, 2, 0, false, 1},    {-5, 0, 2, 0, false, 0},
        // Empty ranges: full at the top, empty below it, never a division by zero.
        {5, 5, 5, 0, false, 1},    {4, 5, 5, 0, false, 0}, {5, 5, 5, 1, false, 1}, {5.2f, 5, 5.2f, 1, false, 1},
        {kNaN, 0, 1, 0, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UI_SliderFillFraction(c.value, c.min, c.max, c.snap, c.exclusive), c.expected)
            << c.value << " in " << c.min << ".." << c.max;
    // Unlike the fill fraction, the plain range fraction gives 0 for an empty range even when the
    // value lies above it.
    EXPECT_FLOAT_EQ(UI_RangeFraction(7, 5, 5), 0);
    EXPECT_FLOAT_EQ(UI_RangeFraction(7.5f, 5, 10), 0.5f);
    EXPECT_FLOAT_EQ(UI_TrackFraction(50, 0, 0), 0);
    EXPECT_FLOAT_EQ(UI_TrackFraction(50, 0, -2), 0);
    // The arguments are position, start and length: (50 - 10) / 80 = 0.5. A length of zero or
    // less, as above, gives 0.
    EXPECT_FLOAT_EQ(UI_TrackFraction(50, 10, 80), 0.5f);
}

TEST(UISliderRules, AttributesApplyValueBeforeRange)
{
    UI_Slider s;
    s.SetAttributes(LRV_Dict{{"value", "50"}, {"range", "0 100"}});
    EXPECT_EQ(s.value, 1); // clamped under the range before
    // The range 0..100 is in force by now, so the same value is accepted in a second call.
    s.SetAttributes(LRV_Dict{{"value", "50"}});
    EXPECT_EQ(s.value, 50);
    // A maximum below the minimum is raised to it, leaving the empty range 5..5. The value 3 set
    // next can then only become 5, and a negative snap turns into 0, which means no snapping.
    s.SetAttributes(LRV_Dict{{"range", "5 2"}});
    EXPECT_EQ(s.min, 5);
    EXPECT_EQ(s.max, 5);
    s.SetAttributes(LRV_Dict{{"value", "3"}, {"snap", "-1"}});
    EXPECT_EQ(s.value, 5);
    EXPECT_EQ(s.snap, 0);

    UI_Slider2D s2;
    s2.SetAttributes(LRV_Dict{{"range", "0 10"}, {"snap", "2.5"}});
    s2.SetAttributes(LRV_Dict{{"value", "6"}});
    EXPECT_EQ(s2.value, LRV_Vec2f(5, 5)); // one number fills both, each snapped
    // Both numbers snap to 5 again, so nothing changes and the return value is false.
    EXPECT_FALSE(s2.SetValue(LRV_Vec2f(5.5f, 4.9f)));
}

// ---------------------------------------------------------------------------
// Sliders driven by the mouse

class UISlider : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        content.RegisterValue("level", &level);
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  slider : ( id : s  rect : '100 10 200 20'  range : '0 10'  snap : '1'  onChange : 'set level'\n"
             "             bind : 'value : level' )\n"
             "  slider : ( id : v  rect : '10 50 20 120'  dir : '1'  border : '10'  range : '0 4' )\n"
             "  slider : ( id : flat  rect : '100 200 40 20'  border : '20' )\n"
             "  slider2d : ( id : pad  rect : '200 100 100 100'  range : '0 10'  onChange : 'pad' )\n"
             "}\n");
        // Drops events noted while the layout was loaded, so that the counts in the tests start
        // from zero.
        content.bubbled.clear();
    }
    float level = 0;
};

TEST_F(UISlider, APressAndADragSetTheValueThroughTheBinding)
{
    auto* s = Get<UI_Slider>("s"); // track 100..300 across, 270..290 up
    // x 174 is 3.7 on the range, which snaps to 4.
    Press(100 + 0.37f * 200, 280);
    EXPECT_EQ(s->value, 4);
    EXPECT_EQ(level, 4); // through the bound setting
    EXPECT_EQ(Lines(), (std::vector<std::string>{"set level 4.000000"}));
    EXPECT_EQ(CountOf(content.bubbled, "UI_ValueChangedEvent"), 1);

    Drag(100 + 0.39f * 200, 280); // still 4: no event, no command
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(CountOf(content.bubbled, "UI_ValueChangedEvent"), 1);

    // The pointer is outside the frame in both directions, yet the pressed slider goes on
    // following it and stops at the end of its range.
    Drag(900, 100); // beyond the end
    EXPECT_EQ(s->value, 10);
    Drag(-50, 280);
    EXPECT_EQ(s->value, 0);
    Release(-50, 280);
    EXPECT_FALSE(s->pressed);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"set level 10.000000", "set level 0.000000"}));

    content.SetAttributes(LRV_Dict{{"level", "7"}}); // the setting moves the slider
    EXPECT_EQ(s->value, 7);
    // A change that comes from the setting moves the slider without running onChange; the command
    // is for changes made by the user.
    EXPECT_TRUE(Lines().empty());
}

// The border shortens the track at both ends: 130..250 becomes 140..240, so y 190 is halfway and
// gives 2 of 0..4. The value grows upwards.
TEST_F(UISlider, AVerticalSliderMapsItsBottomPlusBorderToTheMinimum)
{
    auto* v = Get<UI_Slider>("v"); // 10..30 across, 130..250 up, border 10: track 140..240
    Press(20, 140);
    EXPECT_EQ(v->value, 0);
    Drag(20, 190);
    EXPECT_FLOAT_EQ(v->value, 2);
    Drag(20, 240);
    EXPECT_FLOAT_EQ(v->value, 4);
    Release(20, 240);
}

// A track of no length (a border of half the frame, or a frame not laid out
// yet) used to divide by zero, and the NaN reached the value.
TEST_F(UISlider, ATrackOfNoLengthGivesTheMinimum)
{
    auto* flat = Get<UI_Slider>("flat");
    // Starts away from the minimum, so that the 0 after the press shows that the press set it. The
    // frame is 40 wide with a border of 20 on each side, which leaves no track.
    flat->SetAttributes(LRV_Dict{{"value", "0.5"}});
    Press(130, 90);
    EXPECT_EQ(flat->value, 0);
    Release(130, 90);

    UI_Slider loose; // frame {0, 0, -1, -1}
    // The value is read while the range is still 0..1, so it stands at 1 and not 6 before the
    // press; it is still not the minimum.
    loose.SetAttributes(LRV_Dict{{"range", "0 10"}, {"snap", "1"}, {"value", "6"}});
    OS_MouseState m;
    m.position = LRV_Vec2f(5, 5);
    // Called directly, because this slider was never put into a window that could pass the press
    // on.
    loose.OnLeftDown(m);
    EXPECT_FALSE(std::isnan(loose.value));
    EXPECT_EQ(loose.value, 0);
}

TEST_F(UISlider, The2DSliderMapsTheWholeFrame)
{
    auto* pad = Get<UI_Slider2D>("pad"); // 200..300 across, 100..200 up
    Press(250, 175);
    EXPECT_EQ(pad->value, LRV_Vec2f(5, 7.5f));
    EXPECT_EQ(GetDictValue(pad->attributes, "value"), "5.000000 7.500000");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"pad 5.000000 7.500000"}));
    Drag(400, 0);
    EXPECT_EQ(pad->value, LRV_Vec2f(10, 0));
    Release(400, 0);
    // One event for the press and one for the drag; the release changes no value and adds none.
    EXPECT_EQ(CountOf(content.bubbled, "UI_ValueChangedEvent"), 2);
}

// ---------------------------------------------------------------------------
// Resizer

namespace {

// Writes down what the resizer asks of it.
class NoteDelegate : public UI_ResizerControlDelegate {
public:
    // The return value decides whether the drag goes on; tests clear accept to refuse it.
    bool BeginDrag() override
    {
        calls.push_back("begin");
        return accept;
    }
    // The total counts from the press and the step from the last event, both already multiplied by
    // the resizer's direction.
    void Drag(float total, float step, const OS_MouseState&) override
    {
        calls.push_back(FormatString("drag %g %g", double(total), double(step)));
    }
    void EndDrag(const OS_MouseState&) override { calls.push_back("end"); }

    bool accept = true;
    std::vector<std::string> calls;
};

} // namespace

class UIResizer : public WidgetTest {
protected:
    // The layout gives the handle a control delegate through its subclass word; the recording one
    // then takes its place. The widget pointer is filled in by hand because the delegate is
    // assigned directly.
    void SetUp() override
    {
        WidgetTest::SetUp();
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  resizer : ( id : r  rect : '10 10 20 20'  dir : '-5'  subclass : int )\n"
             "  resizer : ( id : h  rect : '60 10 20 20'  axis : '0' )\n"
             "}\n");
        r = Get<UI_Resizer>("r");
        note = std::make_shared<NoteDelegate>();
        note->widget = r;
        r->controlDelegate = note;
    }
    UI_Resizer* r = nullptr;
    std::shared_ptr<NoteDelegate> note;
};

// Of dir just the sign counts, so -5 becomes -1 and an upward drag reports negative numbers. From
// the press at 280, y 290 gives -10 in total and y 295 gives -15 with a step of -5.
TEST_F(UIResizer, TurnsVerticalDragsIntoStepsWithItsDirection)
{
    EXPECT_EQ(r->axis, 1);
    EXPECT_EQ(r->dir, -1);
    Move(20, 280);
    EXPECT_TRUE(r->hover);
    EXPECT_EQ(window.cursorShape, OS_CursorShape::SizeNS);
    Press(20, 280);
    Drag(20, 290);
    Drag(95, 295); // sideways motion is not reported, and the cursor stays away from the handle
    EXPECT_TRUE(r->hover);
    EXPECT_EQ(window.cursorShape, OS_CursorShape::SizeNS);
    // Hover and cursor are held during the drag and looked at again on release, when the pointer
    // is no longer over the handle.
    Release(95, 295);
    EXPECT_EQ(note->calls, (std::vector<std::string>{"begin", "drag -10 -10", "drag -15 -5", "end"}));
    EXPECT_FALSE(r->dragging);
    EXPECT_FALSE(r->hover);
    EXPECT_EQ(window.cursorShape, OS_CursorShape::Arrow);

    Move(70, 280); // the horizontal handle
    EXPECT_EQ(window.cursorShape, OS_CursorShape::SizeWE);
}

TEST_F(UIResizer, ARefusedDragLeavesItIdle)
{
    note->accept = false;
    Press(20, 280);
    Drag(20, 300);
    Release(20, 300);
    // A refused drag gets no end call either, so a delegate may count on end following an accepted
    // begin.
    EXPECT_EQ(note->calls, (std::vector<std::string>{"begin"}));
    r->controlDelegate.reset(); // without a delegate nothing drags either
    Press(20, 280);
    EXPECT_FALSE(r->dragging);
    Release(20, 280);
}

// ---------------------------------------------------------------------------
// Looks, drawn into a batch without GL

namespace {

// The largest x of the vertices of one colour.
float RightmostOf(const UI_Batch& b, const LRV_RGBA8& c)
{
    // Returned unchanged when no vertex has the colour, so a missing shape fails the comparison
    // with a far negative number.
    float x = -1e9f;
    for (int i = 0; i < b.triangles.Count(); ++i) {
        const R_Vertex& v = b.triangles.vertices[i];
        // Vertex colours are fractions of 1; scaling by 255 and allowing half a unit matches the
        // nearest byte value. Alpha is not compared.
        if (std::fabs(v.colour[0] * 255 - c.r) < 0.5f && std::fabs(v.colour[1] * 255 - c.g) < 0.5f &&
            std::fabs(v.colour[2] * 255 - c.b) < 0.5f)
            x = std::max(x, v.position.x());
    }
    return x;
}

// True for an empty batch as well, so the test that uses it also checks that the bar was drawn.
bool AllFinite(const UI_Batch& b)
{
    for (int i = 0; i < b.triangles.Count(); ++i) {
        const R_Vertex& v = b.triangles.vertices[i];
        if (!std::isfinite(v.position.x()) || !std::isfinite(v.position.y()))
            return false;
    }
    return true;
}

} // namespace

class UISliderLooks : public WidgetTest {};

TEST_F(UISliderLooks, TheBarFillsToTheValue)
{
    Load("rec : ( id : root  minSize : '400 300' ) : {\n"
         "  slider : ( id : s  rect : '0 0 200 20'  range : '0 10'  snap : '1'  exclusive : '1'\n"
         "             color : '255 0 0'  bgColor : '0 0 255'  cursor : 'ABC' )\n"
         "}\n");
    auto* s = Get<UI_Slider>("s");
    s->SetValue(3); // "value" in the layout would be read under the range before "range"
    auto* bar = dynamic_cast<UI_SliderRenderDelegate_Bar*>(s->renderDelegate.get());
    ASSERT_NE(bar, nullptr);
    // Of a longer cursor text, the first character is used.
    EXPECT_EQ(bar->cursor, u'A');
    UI_Batch batch;
    s->Draw(batch, window.rootRect);
    EXPECT_FLOAT_EQ(RightmostOf(batch, LRV_RGBA8(255, 0, 0)), 80); // 40 %: to the end of step 3's cell
    EXPECT_FLOAT_EQ(RightmostOf(batch, LRV_RGBA8(0, 0, 255)), 200);
    s->SetAttributes(LRV_Dict{{"exclusive", "0"}});
    // The batch keeps its vertices between draws. Without clearing, the old edge at 80 would hide
    // the new one at 60.
    batch.Clear();
    s->Draw(batch, window.rootRect);
    EXPECT_FLOAT_EQ(RightmostOf(batch, LRV_RGBA8(255, 0, 0)), 60);

    // An empty range fills completely at its top and draws nothing that is not a number.
    s->SetAttributes(LRV_Dict{{"range", "5 5"}, {"snap", "0"}});
    s->SetValue(5);
    batch.Clear();
    s->Draw(batch, window.rootRect);
    EXPECT_TRUE(AllFinite(batch));
    EXPECT_FLOAT_EQ(RightmostOf(batch, LRV_RGBA8(255, 0, 0)), 200);
}

// A block is filled when its step is not above the value, the value's own block included: at 5
// with snap 2.5 these are blocks 0, 1 and 2. The subclass word is matched in capitals and in small
// letters.
TEST_F(UISliderLooks, BlocksFillUpToTheValue)
{
    Load("rec : ( id : root  minSize : '400 300' ) : {\n"
         "  slider : ( id : s  subclass : BLK  rect : '0 0 204 20'  range : '0 10'  snap : '2.5'\n"
         "             color : '255 0 0' )\n"
         "  slider : ( id : empty  subclass : blk  rect : '0 40 204 20'  range : '3 3' )\n"
         "}\n");
    auto* s = Get<UI_Slider>("s");
    s->SetValue(5);
    ASSERT_NE(dynamic_cast<UI_SliderRenderDelegate_Block*>(s->renderDelegate.get()), nullptr);
    // The layout names no border; this one comes with the block look, and the gaps of 4 are twice
    // its width.
    EXPECT_EQ(s->border, 2);
    UI_Batch batch;
    s->Draw(batch, window.rootRect);
    // 4 blocks of (204 - 5 * 4) / 4 = 46, each 4 apart, starting at 4: the
    // first three red, the last grey.
    EXPECT_FLOAT_EQ(RightmostOf(batch, LRV_RGBA8(255, 0, 0)), 4 + 2 * 50 + 46);
    EXPECT_FLOAT_EQ(RightmostOf(batch, UI_SliderRenderDelegate_Block::kEmpty), 4 + 3 * 50 + 46);

    batch.Clear();
    Get<UI_Slider>("empty")->Draw(batch, window.rootRect);
    // An empty range has no steps, so there are no blocks, not even a grey one.
    EXPECT_EQ(batch.triangles.Count(), 0);

    // A billion steps would be a billion blocks thinner than a pixel: none are drawn.
    s->SetAttributes(LRV_Dict{{"range", "0 1000000000"}, {"snap", "1"}});
    batch.Clear();
    s->Draw(batch, window.rootRect);
    EXPECT_EQ(batch.triangles.Count(), 0);
}

// The value the bar writes over itself: whole numbers for a whole-number
// snap, two decimals otherwise, or the text field's format the layout names.
TEST_F(UISliderLooks, TheBarWritesItsValueInItsFormat)
{
    Load("rec : ( id : root  minSize : '400 300' ) : {\n"
         "  slider : ( id : s  rect : '0 0 200 20'  textColor : '255 255 255'  textSize : '12' )\n"
         "}\n");
    auto* s = Get<UI_Slider>("s");
    auto* bar = dynamic_cast<UI_SliderRenderDelegate_Bar*>(s->renderDelegate.get());
    ASSERT_NE(bar, nullptr);
    // One number in textSize sets the width of the text too.
    EXPECT_EQ(bar->valueText.size.x(), 12);
    const struct {
        const char* range;
        const char* snap;
        const char* format; // "" keeps the default
        float value;
        const char* shown;
    } cases[] = {
        {"1 64", "1", "", 22, "22"},
        {"0 5", "0", "", 0.7f, "0.70"},
        {"0 10", "2.5", "", 5, "5.00"},
        {"0 1", "0", "%", 0.25f, "25"},
        {"0 1", "0", "f.1", 0.25f, "0.2"},
    };
    // The cases share one slider and nothing in the loop takes a format out again, so the rows
    // that rely on the default must come before those that name one.
    for (const auto& c : cases) {
        LRV_Dict attributes{{"range", c.range}, {"snap", c.snap}};
        if (*c.format)
            attributes["format"] = c.format;
        s->SetAttributes(attributes);
        // Set after the attributes, because a value passed along with the range would be clamped
        // under the range of the case before.
        s->SetValue(c.value);
        // The percent format multiplies by 100, so 0.25 reads 25. With one decimal, 0.25 lies
        // exactly between 0.2 and 0.3 and is shown as 0.2.
        EXPECT_EQ(bar->ValueText(), c.shown) << c.range << " " << c.snap << " " << c.format;
    }
}

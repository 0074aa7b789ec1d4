#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/font.h"
#include "ui/glyph_atlas.h"
#include "ui/label.h"
#include "ui_fixture.h"
#include "widget_fixture.h"

TEST(UILabel, TextBeatsValueInOneMapAndALaterValueReplacesIt)
{
    UI_Label label;
    label.SetAttributes(LRV_Dict{{"text", "shown"}, {"value", "ignored"}});
    EXPECT_EQ(label.text, "shown");
    label.SetAttributes(LRV_Dict{{"value", "3.5"}});
    EXPECT_EQ(label.text, "3.5");
    label.SetAttributes(LRV_Dict{{"bgColor", "1 2 3"}});
    EXPECT_EQ(label.text, "3.5");
}

// A hint that follows the view under the mouse.
class UIHint : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  hint : ( id : tip  rect : '0 280 400 20' )\n"
             "  rec : ( id : panel  rect : '0 0 200 200'  hint : 'Panel help' ) : {\n"
             "    rec : ( id : inner  rect : '10 10 50 50' )\n"
             "    rec : ( id : own  rect : '100 10 50 50'  hint : 'Own help' )\n"
             "  }\n"
             "  label : ( id : caption  rect : '300 0 50 20' )\n"
             "}\n");
        tip = Get<UI_Hint>("tip");
    }
    std::string At(float x, float y)
    {
        Move(x, y);
        Tick(0.02);
        return tip->text;
    }
    UI_Hint* tip = nullptr;
};

TEST_F(UIHint, ShowsTheHintOfTheViewUnderTheMouseOrItsNearestAncestor)
{
    EXPECT_EQ(At(30, 260), "Panel help"); // inner has none, its parent has one
    EXPECT_EQ(At(120, 260), "Own help");
    EXPECT_EQ(At(180, 150), "Panel help");
    EXPECT_EQ(At(300, 150), ""); // the root has none
    EXPECT_EQ(At(120, 260), "Own help");
    tip->SetHidden(true);
    EXPECT_EQ(At(30, 260), "Own help"); // hidden: keeps its last text
    tip->SetHidden(false);
    EXPECT_EQ(At(30, 260), "Panel help");
}

TEST_F(UIHint, IsNotALabelToSearches)
{
    EXPECT_EQ(UI_View::FindViewOf<UI_Label>(window.GetRoot(), ""), Get("caption"));
    EXPECT_EQ(UI_View::FindViewOf<UI_Hint>(window.GetRoot(), ""), tip);
}

// Labels in a box, with DejaVu Sans loaded: a label is as wide as its text
// needs to show whole, a hint keeps the size it is given.
class UILabelFit : public WidgetTest {
protected:
    void SetUp() override
    {
        UI_FontTable::Get().Release();
        UI_GlyphAtlas::Get().Reset();
        ASSERT_TRUE(UI_FontTable::Get().InitFreeType());
        UI_FontTable::Get().SetSlotCount(UI_FONT_SLOT_COUNT);
        UI_FontTable::Get().LoadFont(0, kDejaVuSans, LRV_Vec2f(1, 1), false);
        WidgetTest::SetUp();
    }
    void TearDown() override
    {
        WidgetTest::TearDown();
        UI_FontTable::Get().Release();
        UI_GlyphAtlas::Get().Reset();
    }
    // Glyph quads the label draws into its frame.
    static int DrawnGlyphs(UI_Label& label)
    {
        UI_Batch batch;
        label.Draw(batch, label.frame);
        return batch.glyphs.Count() / 4;
    }
};

TEST_F(UILabelFit, ABoxGivesALabelTheWidthOfItsText)
{
    // Each label is given less than its text needs; the alignments take the
    // border and the offset differently.
    Load("hbox : ( id : root  minSize : '400 20' ) : {\n"
         "  label : ( id : left  textColor : '9 9 9'  text : '256 256 256'  size : '30'  textSize : '12'  textAlign : '1'  border : '4'"
         "  textOffset : '5 0' )\n"
         "  label : ( id : mid  textColor : '9 9 9'  text : 'MMMM'  size : '10'  textSize : '16'  textAlign : '2'  border : '2' )\n"
         "  label : ( id : right  textColor : '9 9 9'  text : 'right'  size : '5'  textSize : '12'  textAlign : '3'  border : '1'"
         "  textOffset : '-3 0' )\n"
         "  label : ( id : empty  size : '7' )\n"
         "  hint : ( id : tip  text : 'a long hint that does not fit'  size : '20'  textSize : '12' )\n"
         "  label : ( id : file  text : 'a_long_file_name.vox'  size : '24'  textSize : '12'  fixed : '1' )\n"
         "  sp : ( flex : '1' )\n"
         "}\n");
    for (const char* name : {"left", "mid", "right"}) {
        SCOPED_TRACE(name);
        UI_Label* label = Get<UI_Label>(name);
        const std::u16string shown = UI_ShownText(Utf8ToWide(label->text), true);
        const float width = UI_TextWidth(label->textStyle, shown);
        ASSERT_GT(width, 10.0f);
        EXPECT_NEAR(UI_TextRoom(label->textStyle, label->frame), width, 0.01f);
        const LRV_Rect fitted = label->frame;
        const int drawn = DrawnGlyphs(*label);
        label->Layout(LRV_Rect{fitted.x0, fitted.y0, fitted.x0 + 1000, fitted.y1});
        EXPECT_EQ(drawn, DrawnGlyphs(*label)); // all of it
        // One point less loses the last character.
        label->Layout(LRV_Rect{fitted.x0, fitted.y0, fitted.x1 - 1, fitted.y1});
        EXPECT_EQ(DrawnGlyphs(*label), drawn - 1);
    }
    EXPECT_FLOAT_EQ(Get("empty")->frame.Width(), 7.0f); // no text: its own size
    EXPECT_FLOAT_EQ(Get("tip")->frame.Width(), 20.0f);  // a hint does not grow
    EXPECT_FLOAT_EQ(Get("file")->frame.Width(), 24.0f); // nor does a fixed label
    // A hidden label takes no room.
    Get("mid")->SetHidden(true);
    EXPECT_EQ(Get("mid")->GetMinSize(), LRV_Vec2f());
}

TEST_F(UILabelFit, AFixedLabelTooNarrowForItsTextEndsWhatFitsWithAnEllipsis)
{
    Load("hbox : ( id : root  minSize : '400 20' ) : {\n"
         "  label : ( id : file  textColor : '9 9 9'  text : 'a_long_file_name.vox'  size : '60'  textSize : '12'"
         "  fixed : '1'  border : '2' )\n"
         "  label : ( id : fits  textColor : '9 9 9'  text : 'a.vox'  size : '60'  textSize : '12'  fixed : '1' )\n"
         "  sp : ( flex : '1' )\n"
         "}\n");
    UI_Label* file = Get<UI_Label>("file");
    const std::u16string shown = file->DrawnText();
    ASSERT_GT(shown.size(), 2u);
    EXPECT_EQ(shown.back(), u'\u2026');
    const std::u16string kept = shown.substr(0, shown.size() - 1);
    EXPECT_EQ(Utf8ToWide(file->text).rfind(kept, 0), 0u);
    const float room = UI_TextRoom(file->textStyle, file->frame);
    EXPECT_LE(UI_TextWidth(file->textStyle, shown), room);
    // One character more would not fit.
    EXPECT_GT(UI_TextWidth(file->textStyle, Utf8ToWide(file->text).substr(0, kept.size() + 1) + u"\u2026"), room);
    EXPECT_EQ(DrawnGlyphs(*file), int(shown.size()));
    // A text that fits is drawn as it is; so is every text of a label that
    // grows to it.
    EXPECT_EQ(Get<UI_Label>("fits")->DrawnText(), u"a.vox");
    file->fixed = false;
    EXPECT_EQ(file->DrawnText(), Utf8ToWide(file->text));
    // No room for a character: the ellipsis alone.
    file->fixed = true;
    file->Layout(LRV_Rect{0, 0, 6, 20});
    EXPECT_EQ(file->DrawnText(), u"\u2026");
}

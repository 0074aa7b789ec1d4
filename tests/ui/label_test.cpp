#include <gtest/gtest.h>

#include <string>

#include "ui/label.h"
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

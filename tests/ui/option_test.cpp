#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/option_group.h"
#include "ui/option_group_delegates.h"
#include "widget_fixture.h"

namespace {

using Lines_t = std::vector<std::string>;

// Three options side by side in a box inside a group bound to "mode":
// a (0..100), b (100..200), c (200..300, toggles), all 260..300 up.
class UIOptionGroup : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        content.RegisterValue("mode", &mode);
        Load("rec : ( id : root  minSize : '400 300' ) : {\n"
             "  opBox : ( id : group  rect : '0 0 300 40'  onSelect : 'mode'  bind : 'value : mode' ) : {\n"
             "    hbox : {\n"
             "      option : ( select_id : a  onClick : ca  flex : '1' )\n"
             "      option : ( select_id : b  onSelect : sb  onDeselect : db  flex : '1' )\n"
             "      option : ( select_id : c  switch : '1'  flex : '1' )\n"
             "    }\n"
             "  }\n"
             "}\n");
        group = Get<UI_OptionGroup>("group");
        Lines();
    }
    // The select_id of the selected option, "-" for none; checks that the
    // options' own flags agree.
    std::string Selected()
    {
        int flagged = 0;
        for (UI_Option* o : group->options)
            flagged += o->selected;
        EXPECT_EQ(flagged, group->selected ? 1 : 0);
        if (!group->selected)
            return "-";
        EXPECT_EQ(group->selected->selected, 1);
        return GetDictValue(group->selected->attributes, "select_id");
    }

    std::string mode;
    UI_OptionGroup* group = nullptr;
};

} // namespace

TEST_F(UIOptionGroup, CollectsOptionsBelowItAndHidesThemFromSearches)
{
    ASSERT_EQ(group->options.size(), 3u);
    EXPECT_TRUE(group->masked);
    EXPECT_EQ(UI_View::FindView(window.GetRoot(), "", &UI_Option::classInfo), nullptr);
}

TEST_F(UIOptionGroup, UserSelectionRunsCommandsInOrderAndPublishesTheValue)
{
    struct Step {
        float x;
        Lines_t lines;
        const char* selected;
        const char* mode;
    };
    const Step steps[] = {
        {50, {"ca 1", "mode a"}, "a", "a"},
        {50, {}, "a", "a"}, // already selected: nothing
        {150, {"ca 0", "sb", "mode b"}, "b", "b"},
        {250, {"db", "mode c"}, "c", "c"},
        {250, {}, "-", ""}, // a toggling option deselects and clears the value
        {150, {"sb", "mode b"}, "b", "b"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        Click(s.x, 280);
        EXPECT_EQ(Lines(), s.lines);
        EXPECT_EQ(Selected(), s.selected);
        EXPECT_EQ(mode, s.mode);
    }
}

TEST_F(UIOptionGroup, ProgrammaticSelectionRunsNoCommands)
{
    struct Case {
        LRV_Dict attributes;
        const char* selected;
    };
    const Case cases[] = {
        {{{"value", "b"}}, "b"},
        {{{"value", "nothing"}}, "-"},
        {{{"index", "2"}}, "c"},
        {{{"index", "-1"}}, "-"},
        {{{"index", "3"}}, "-"},
        {{{"value", "a"}, {"index", "1"}}, "b"}, // index wins
        {{{"value", ""}}, "-"},
    };
    for (const Case& c : cases) {
        group->SetAttributes(c.attributes);
        EXPECT_EQ(Selected(), c.selected);
    }
    content.SetAttributes(LRV_Dict{{"mode", "c"}}); // through the binding
    EXPECT_EQ(Selected(), "c");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UIOptionGroup, InitSelectsFromTheStoredValue)
{
    // At load the options are added after the group's attributes: only the
    // Init event can select.
    Load("rec : ( id : root  minSize : '400 300' ) : {\n"
         "  opBox : ( id : group  value : b ) : {\n"
         "    option : ( select_id : a )  option : ( select_id : b )\n"
         "  }\n"
         "}\n");
    group = Get<UI_OptionGroup>("group");
    EXPECT_EQ(Selected(), "b");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UIOptionGroup, TabsShowTheSelectedOptionsViews)
{
    Load("rec : ( id : root  minSize : '400 300' ) : {\n"
         "  opBox : ( id : tabs  subclass : TAB  rect : '0 0 200 40'  index : '0' ) : {\n"
         "    hbox : {\n"
         "      option : ( select_id : one  view : p1  flex : '1' )\n"
         "      option : ( select_id : two  view : 'p2 p3 missing'  flex : '1' )\n"
         "    }\n"
         "  }\n"
         "  rec : ( id : p1  rect : '300 100 10 10' )  rec : ( id : p2  rect : '320 100 10 10' )\n"
         "  rec : ( id : p3  rect : '340 100 10 10' )\n"
         "}\n");
    auto hidden = [&](const char* n) { return Get(n)->hidden; };
    ASSERT_NE(dynamic_cast<UI_OptionGroupControlDelegate_View*>(Get<UI_OptionGroup>("tabs")->controlDelegate.get()),
              nullptr);
    // Init selected the first: its view shown, the other option's hidden.
    EXPECT_FALSE(hidden("p1"));
    EXPECT_TRUE(hidden("p2"));
    EXPECT_TRUE(hidden("p3"));
    Click(150, 280);
    EXPECT_TRUE(hidden("p1"));
    EXPECT_FALSE(hidden("p2"));
    EXPECT_FALSE(hidden("p3"));
}

// Options leaving with a removed child used to stay in the group as pointers
// to freed views.
TEST_F(UIOptionGroup, OptionsLeaveWithTheirChild)
{
    Click(50, 280);
    ASSERT_EQ(Selected(), "a");
    group->RemoveChild(group->children[0].get());
    EXPECT_TRUE(group->options.empty());
    EXPECT_EQ(group->selected, nullptr);
    group->SetAttributes(LRV_Dict{{"value", "a"}});
    EXPECT_EQ(Selected(), "-");
}

/*
 * Checks a colour button that is bound to a setting and opens a popup for choosing the colour. The
 * fixture builds the views by hand, and the tests call the button's own methods instead of sending
 * window events. Attributes change the swatch silently, while `SetValue` stands for a user's
 * choice: it writes the setting and runs the "onChange" command. A press shows the popup and binds
 * its "rgbBox" view to the same setting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/color_button.h"
#include "ui/window.h"

namespace {

// A colour button bound to the setting "colour" and a hidden popup holding a
// view named "rgbBox", in a window without an operating-system window.
class UIColorButton : public testing::Test {
protected:
    void SetUp() override
    {
        // The content and its setting must be in place before the views join the window, so that
        // the binding finds "colour" and pushes 1 2 3 to the button.
        window.content = &content;
        content.RegisterValue("colour", &colour);
        auto root = std::make_shared<UI_View>();
        auto button = std::make_shared<UI_ColorButton>();
        auto popup = std::make_shared<UI_View>();
        auto box = std::make_shared<UI_View>();
        button->SetAttributes(LRV_Dict{{"rect", "10 10 20 20"}, {"menu", "popup"}, {"onChange", "paint"},
                                       {"bind", "value : colour"}});
        popup->SetAttributes(LRV_Dict{{"id", "popup"}, {"hidden", "1"}, {"rect", "0 0 100 100"}});
        box->SetAttributes(LRV_Dict{{"id", "rgbBox"}});
        popup->AddChild(box);
        root->AddChild(button);
        root->AddChild(popup);
        root->minSize = LRV_Vec2f(400, 300);
        // The tree owns the views; these plain pointers are valid only until TearDown drops the
        // root. The locals hide the members of the same name, hence "this->".
        this->button = button.get();
        this->box = box.get();
        this->popup = popup.get();
        window.SetRoot(root);
        window.LayoutRoot();
        button->Layout(root->frame);
        window.onRunCommand = [this](const std::string& line) {
            commands.push_back(line);
            return true;
        };
    }
    void TearDown() override
    {
        // The root goes while the content is still attached, so the views can remove their
        // bindings. The content member is destroyed before the window, which therefore must not
        // keep a pointer to it.
        window.SetRoot(nullptr);
        window.content = nullptr;
    }

    UI_OrvWindow window;
    UI_Content content;
    LRV_RGBA8 colour{1, 2, 3, 255};
    UI_ColorButton* button = nullptr;
    UI_View* box = nullptr;
    UI_View* popup = nullptr;
    std::vector<std::string> commands;
};

TEST_F(UIColorButton, AttributesSetTheSwatchWithoutRunningTheCommand)
{
    EXPECT_EQ(button->value, LRV_RGBA8(1, 2, 3, 255)); // pushed by the binding
    button->SetAttributes(LRV_Dict{{"value", "10 20 30"}, {"bgColor", "40 50 60 70"}});
    EXPECT_EQ(button->value, LRV_RGBA8(40, 50, 60, 70)); // bgColor wins
    button->SetAttributes(LRV_Dict{{"radius", "3"}, {"corner", "5"}, {"border", "2"}, {"menuOffset", "4"}});
    EXPECT_EQ(button->radius, 3.0f);
    EXPECT_EQ(button->corner, 5);
    EXPECT_EQ(button->border, 2.0f);
    // A single number fills both coordinates.
    EXPECT_EQ(button->menuOffset, LRV_Vec2f(4, 4));
    EXPECT_TRUE(commands.empty());
}

TEST_F(UIColorButton, AUserChangePublishesAndRunsOnChangeOnce)
{
    button->SetValue(LRV_RGBA8(255, 0, 0, 255));
    EXPECT_EQ(colour, LRV_RGBA8(255, 0, 0, 255));
    EXPECT_EQ(button->value, LRV_RGBA8(255, 0, 0, 255));
    // The command is the attribute's word followed by red, green and blue; alpha is left out.
    EXPECT_EQ(commands, (std::vector<std::string>{"paint 255 0 0"}));
    button->SetValue(LRV_RGBA8(255, 0, 0, 9)); // alpha alone is no change
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(UIColorButton, APressOpensThePopupBoundToTheSameSetting)
{
    OS_MouseState m;
    // The button covers x from 10 to 30 and y from 270 to 290, so this is its centre. The second
    // press is refused because the first is still held.
    m.position = LRV_Vec2f(20, 280);
    EXPECT_TRUE(button->OnLeftDown(m));
    EXPECT_FALSE(button->OnLeftDown(m));
    EXPECT_FALSE(popup->hidden);
    EXPECT_EQ(GetDictValue(box->bindings, "value"), "colour");
    // Dragging inside keeps the colour; the release changes nothing.
    m.position = LRV_Vec2f(29, 289);
    EXPECT_TRUE(button->OnLeftDrag(m));
    EXPECT_EQ(button->preview, button->value);
    EXPECT_TRUE(button->OnLeftUp(m));
    EXPECT_FALSE(button->OnLeftUp(m));
    EXPECT_TRUE(commands.empty());
}

} // namespace

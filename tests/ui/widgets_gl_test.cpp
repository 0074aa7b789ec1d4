#include "gl_ui_window.h"

#include "ui/button.h"
#include "ui/button_delegates.h"
#include "ui/label.h"
#include "ui/layer.h"
#include "ui/resizer.h"
#include "ui/slider.h"
#include "ui/slider_delegates.h"
#include "ui/switch.h"

namespace {

using Lines_t = std::vector<std::string>;

// Runs "nudge <total>" at every step of a drag.
class NudgeDelegate : public UI_ResizerControlDelegate {
public:
    bool BeginDrag() override { return true; }
    void Drag(float total, float, const OS_MouseState&) override
    {
        widget->RunCommand(FormatString("nudge %g", double(total)));
    }
};

// A gradient of one colour, two pixels wide.
void SolidGradient(UI_GradientLook& look, const LRV_RGBA8& c)
{
    look.gradient.Reset(2, 1, LRV_IMAGE_RGBA8);
    for (int i = 0; i < 2; ++i) {
        uint8_t* p = look.gradient.pixels + i * 4;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
    look.gradientChanged = true;
}

// The widget layout with its settings bound and every command line noted.
class UIWidgetsGL : public UIGLWindow {
protected:
    void SetUp() override
    {
        UIGLWindow::SetUp();
        content.RegisterValue("flag", &flag);
        content.RegisterValue("level", &level);
        content.RegisterValue("mode", &mode);
        window->content = &content;
        window->onRunCommand = [this](const std::string& line) {
            lines.push_back(line);
            return true;
        };
        LoadLayout("fixture.sty", "widgets.ui");
    }
    void TearDown() override
    {
        window.reset(); // the views leave the content before it goes
        UIGLWindow::TearDown();
    }
    Lines_t Lines()
    {
        Lines_t out;
        out.swap(lines);
        return out;
    }
    UI_Content content;
    int flag = 0;
    float level = 0;
    std::string mode;
    Lines_t lines;
};

const LRV_RGBA8 kSwitchOff(90, 0, 90);
const LRV_RGBA8 kSwitchOn(0, 200, 0);
const LRV_RGBA8 kFill(255, 255, 0);
const LRV_RGBA8 kTrack(80, 80, 80);
const LRV_RGBA8 kRootColour(0, 0, 64);

} // namespace

TEST_F(UIWidgetsGL, DrivenByTheMouseTheyRunTheirCommandsAndSetTheirSettings)
{
    ASSERT_EQ(View("level")->frame, (LRV_Rect{10, 490, 410, 520}));
    EXPECT_TRUE(Lines().empty()); // loading runs nothing

    Click(100, 540); // the button
    EXPECT_EQ(Lines(), (Lines_t{"go"}));

    Click(300, 540); // the switch
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Lines(), (Lines_t{"flag 1"}));

    Click(10 + 0.37f * 400, 505); // the slider, at 37 % of its track
    EXPECT_EQ(level, 4);
    Send(Button(SDL_MOUSEBUTTONDOWN, 200, 505));
    Send(Motion(900, 505, SDL_BUTTON_LMASK)); // dragged past the end
    Send(Button(SDL_MOUSEBUTTONUP, 900, 505));
    EXPECT_EQ(level, 10);
    EXPECT_EQ(Lines(), (Lines_t{"level 4.000000", "level 5.000000", "level 10.000000"}));

    Click(300, 475); // the second option
    EXPECT_EQ(mode, "b");
    EXPECT_EQ(Lines(), (Lines_t{"mode b"}));

    Click(110, 385); // the 2D slider: a quarter across, a quarter up (pixel centres)
    const LRV_Vec2f pad = static_cast<UI_Slider2D*>(View("pad"))->value;
    EXPECT_NEAR(pad.x(), 0.25f, 0.01f);
    EXPECT_NEAR(pad.y(), 0.25f, 0.01f);
    EXPECT_EQ(Lines(), (Lines_t{FormatString("pad %f %f", double(pad.x()), double(pad.y()))}));

    auto* grip = static_cast<UI_Resizer*>(View("grip"));
    auto nudge = std::make_shared<NudgeDelegate>();
    nudge->widget = grip;
    grip->controlDelegate = nudge;
    Send(Button(SDL_MOUSEBUTTONDOWN, 200, 310));
    Send(Motion(200, 330, SDL_BUTTON_LMASK));
    Send(Motion(260, 325, SDL_BUTTON_LMASK));
    Send(Button(SDL_MOUSEBUTTONUP, 260, 325));
    EXPECT_EQ(Lines(), (Lines_t{"nudge 20", "nudge 15"}));

    Send(Motion(100, 540, 0)); // over the button: the hint shows its help at the next tick
    Tick();
    EXPECT_EQ(static_cast<UI_Hint*>(View("tip"))->text, "Press me");

    auto* list = static_cast<UI_Layer*>(View("list"));
    Send(Motion(600, 550, 0));
    Send(Wheel(600, 550, -2));
    EXPECT_EQ(list->scroll.y(), 48);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UIWidgetsGL, TheSwitchShowsItsTwoStatesAndTheSliderItsBar)
{
    LRV_Image img = Frame();
    EXPECT_EQ(At(img, 220, 525), kSwitchOff);
    EXPECT_EQ(At(img, 400, 555), kSwitchOff);
    EXPECT_EQ(At(img, 300, 505), kTrack); // value 0: the track only
    EXPECT_EQ(At(img, 300, 492), kRootColour);

    Click(300, 540);
    Click(10 + 0.37f * 400, 505);
    Tick();
    img = Frame();
    EXPECT_EQ(At(img, 220, 525), kSwitchOn);
    EXPECT_EQ(At(img, 400, 555), kSwitchOn);
    EXPECT_EQ(At(img, 20, 505), kFill);  // value 4: filled to x = 170
    EXPECT_EQ(At(img, 165, 500), kFill);
    EXPECT_EQ(At(img, 176, 505), kTrack);
    EXPECT_EQ(At(img, 400, 510), kTrack);

    Click(300, 540);
    Tick();
    EXPECT_EQ(At(Frame(), 220, 525), kSwitchOff);
}

TEST_F(UIWidgetsGL, GradientLooksShowTheirImageAndMarker)
{
    auto* hue = static_cast<UI_Slider*>(View("hue"));
    auto* pad = static_cast<UI_Slider2D*>(View("pad"));
    SolidGradient(*dynamic_cast<UI_SliderRenderDelegate_BG*>(hue->renderDelegate.get()), LRV_RGBA8(0, 128, 255));
    SolidGradient(*dynamic_cast<UI_Slider2DRenderDelegate_BG*>(pad->renderDelegate.get()), LRV_RGBA8(255, 128, 0));
    hue->SetNeedsDisplay();
    Tick();
    const LRV_Image img = Frame();
    EXPECT_EQ(At(img, 100, 345), LRV_RGBA8(0, 128, 255));
    EXPECT_EQ(At(img, 210, 345), LRV_RGBA8(0, 0, 0)); // the marker at 0.5, two points wide
    EXPECT_EQ(At(img, 300, 440), LRV_RGBA8(255, 128, 0));

    // A picture that is not 8-bit RGBA is never read as one: the texture is
    // left empty.
    auto* look = dynamic_cast<UI_SliderRenderDelegate_BG*>(hue->renderDelegate.get());
    look->gradient.Reset(1, 1, LRV_IMAGE_RGB8);
    look->gradientChanged = true;
    hue->SetNeedsDisplay();
    Tick();
    EXPECT_EQ(look->texture.size[0], 0);
    EXPECT_NE(At(Frame(), 100, 345), LRV_RGBA8(0, 128, 255));
}

// Hiding a view asks only for layout (a hidden view cannot ask for display);
// the layer around it used to keep drawing it.
TEST_F(UIWidgetsGL, AHiddenViewLeavesItsLayer)
{
    EXPECT_EQ(At(Frame(), 550, 550), LRV_RGBA8(0, 90, 90));
    View("rows")->SetHidden(true);
    Tick();
    EXPECT_EQ(At(Frame(), 550, 550), kRootColour); // the list layer's own background
}

TEST_F(UIWidgetsGL, AnImageButtonFitsItsPictureInsideItsBox)
{
    auto* look = dynamic_cast<UI_ButtonRenderDelegate_Image*>(static_cast<UI_Button*>(View("picture"))->renderDelegate.get());
    ASSERT_NE(look, nullptr);
    EXPECT_FLOAT_EQ(look->uOffset, 0.25f);
    const uint8_t pixels[16] = {10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255};
    const int size[3] = {2, 2, 0};
    R_Texture texture;
    texture.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The owner's hand-over: the button keeps a reference of its own.
    look->image = texture.Share();
    View("picture")->SetNeedsDisplay();
    Tick();
    // 200 x 100 points: the square picture is 100 x 100 in the middle.
    const LRV_Image img = Frame();
    EXPECT_EQ(At(img, 900, 540), LRV_RGBA8(10, 200, 30));
    EXPECT_EQ(At(img, 860, 500), LRV_RGBA8(10, 200, 30));
    EXPECT_EQ(At(img, 820, 540), LRV_RGBA8(50, 50, 50));
    EXPECT_EQ(At(img, 980, 580), LRV_RGBA8(50, 50, 50));
    texture.Release();
}

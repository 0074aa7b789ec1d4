/*
 * Checks that an RGB box keeps its text fields, sliders, label and bound setting in step with one
 * colour. The fixture binds the box and a separate colour button to the same setting, so an edit
 * in a child can be followed through the box to the setting and on to the button. The tests edit
 * by text or by slider and read back the colour, the HSV triple the box keeps beside it, the
 * command lines and the gradient pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/color_button.h"
#include "ui/label.h"
#include "ui/rgb_box.h"
#include "ui/slider.h"
#include "ui/slider_delegates.h"
#include "ui/text_field.h"
#include "widget_fixture.h"

namespace {

// A colour button and an RGB box with every kind of child, both bound to the
// setting "paint".
class UIRGBBox : public WidgetTest {
protected:
    // The setting is registered before the layout that names it in its bind attributes is loaded.
    // Several ids occur twice: _r, for example, is both a text field and a slider.
    void SetUp() override
    {
        WidgetTest::SetUp();
        content.RegisterValue("paint", &paint);
        Load("group : ( id : root  minSize : '400 300' ) : {\n"
             "  colpick : ( id : swatch  rect : '300 10 20 20'  onChange : swatch  bind : 'value : paint' )\n"
             "  rgbBox : ( id : rgbBox  onChange : box  bind : 'value : paint' ) : {\n"
             "    vbox : {\n"
             "      textField : ( id : _r )  textField : ( id : _g )  textField : ( id : _b )\n"
             "      textField : ( id : _rgb )  textField : ( id : _hex )  textField : ( id : _hsv )\n"
             "      textField : ( id : _h )  textField : ( id : _s )  textField : ( id : _v )\n"
             "      slider : ( id : _r  subclass : col  range : '0 255' )\n"
             "      slider : ( id : _g  subclass : col  range : '0 255' )\n"
             "      slider : ( id : _h  subclass : col  range : '0 359' )\n"
             "      slider : ( id : _hsq  range : '0 359' )\n"
             "      slider : ( id : _s  subclass : col  range : '0 255' )\n"
             "      slider2d : ( id : _sv  subclass : col  range : '0 255' )\n"
             "      label : ( id : _blk )\n"
             "    }\n"
             "  }\n"
             "}\n");
        content.AddViewBindings(window.GetRoot());
        box = Get<UI_RGBBox>("rgbBox");
        // Throws away whatever commands loading and binding have run, so that a test compares just
        // the lines of its own edits.
        Lines();
    }
    // The lookup needs the type as well as the name, because a slider may carry the same id as a
    // field.
    UI_TextField* Field(const char* name) { return UI_View::FindViewOf<UI_TextField>(box, name); }
    template <typename T>
    T* SliderNamed(const char* name)
    {
        return UI_View::FindViewOf<T>(box, name);
    }
    // Types a text into a child field and commits it.
    void Enter(const char* name, const char* text) { Field(name)->EnterText(text, false); }
    static LRV_RGBA8 Pixel(const LRV_Image& img, int x, int y)
    {
        // Four bytes a pixel, rows one after the other: x 77 in row 0 starts at byte 308. There is
        // no bounds check, so callers must stay inside the image.
        const uint8_t* p = img.pixels + (size_t(y) * size_t(img.width) + size_t(x)) * 4;
        return LRV_RGBA8(p[0], p[1], p[2], p[3]);
    }

    LRV_RGBA8 paint{10, 20, 30, 255};
    UI_RGBBox* box = nullptr;
};

// No edit has happened yet, so these values come from the binding alone. For 10 20 30 the value is
// the largest channel, 30, the saturation is (30 - 10) * 255 / 30 = 170, and the hue is 240 - 30 =
// 210.
TEST_F(UIRGBBox, TheBoundSettingFillsEveryChild)
{
    EXPECT_EQ(box->colour, LRV_RGBA8(10, 20, 30, 255));
    EXPECT_EQ(Field("_r")->GetText(), "10");
    EXPECT_EQ(Field("_rgb")->GetText(), "10 20 30");
    EXPECT_EQ(Field("_hex")->GetText(), "0a141e");
    EXPECT_EQ(Field("_hsv")->GetText(), "210 170 30");
    EXPECT_EQ(SliderNamed<UI_Slider>("_g")->value, 20.0f);
    EXPECT_EQ(SliderNamed<UI_Slider2D>("_sv")->value, LRV_Vec2f(170, 30));
    EXPECT_EQ(GetDictValue(SliderNamed<UI_Label>("_blk")->attributes, "bgColor"), "10 20 30");
    EXPECT_EQ(Get<UI_ColorButton>("swatch")->value, LRV_RGBA8(10, 20, 30, 255));
}

// The rows run in order on one box, and some build on the row before: "_g" 99 keeps the red 255
// left by "300 -5 0". Hex digits are read in pairs from the left, so "F80" is F8 and 0, giving 248
// 0 0 and not a doubled short form. A single number fills the three channels. Text that is no
// number leaves the colour as it was, but the box still runs its command once.
TEST_F(UIRGBBox, ChildEditsFollowTheTable)
{
    struct Case {
        const char* child;
        const char* text;
        LRV_RGBA8 colour;
    };
    const Case cases[] = {
        {"_hex", "#FF8800", {255, 136, 0, 255}}, {"_hex", "F80", {248, 0, 0, 255}},
        {"_hex", "", {0, 0, 0, 255}},            {"_rgb", "10,20,30", {10, 20, 30, 255}},
        {"_rgb", "10 20 31", {10, 20, 31, 255}}, {"_rgb", "7", {7, 7, 7, 255}},
        {"_rgb", "300 -5 0", {255, 0, 0, 255}},  {"_g", "99", {255, 99, 0, 255}},
        {"_b", "x", {255, 99, 0, 255}},          {"_hsv", "120 255 255", {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.child) + " " + c.text);
        Enter(c.child, c.text);
        EXPECT_EQ(box->colour, c.colour);
        EXPECT_EQ(paint, c.colour); // published to the setting
        EXPECT_EQ(Get<UI_ColorButton>("swatch")->value, c.colour);
        const std::string rgb = std::to_string(c.colour.r) + " " + std::to_string(c.colour.g) + " " +
                                std::to_string(c.colour.b);
        EXPECT_EQ(Lines(), (std::vector<std::string>{"box " + rgb})); // the button's command never runs
        EXPECT_EQ(Field("_rgb")->GetText(), rgb);
    }
    // Hex input may be in capitals, as in the table, but the field writes small letters.
    Enter("_rgb", "255 255 255");
    EXPECT_EQ(Field("_hex")->GetText(), "ffffff");
}

// A grey has no hue of its own, so the box has to keep its HSV triple apart from the colour. An
// HSV edit stores the triple as typed, and an RGB edit works it out again from the channels.
TEST_F(UIRGBBox, HueSurvivesGreysOnlyWhenEditedAsHSV)
{
    Enter("_hsv", "200 128 100");
    Enter("_h", "400"); // clamped
    EXPECT_EQ(box->hsv, LRV_HSV(359, 128, 100));
    Enter("_s", "0"); // a grey of the current value
    EXPECT_EQ(box->colour, LRV_RGBA8(100, 100, 100, 255));
    Enter("_h", "30"); // still grey, but the hue is kept
    EXPECT_EQ(box->colour, LRV_RGBA8(100, 100, 100, 255));
    // The hue is kept even though the bound setting holds an RGB colour, which cannot carry it.
    EXPECT_EQ(box->hsv, LRV_HSV(30, 0, 100));
    // Gives the box a real hue and saturation first, so that the zeros after the grey show a
    // reset.
    Enter("_rgb", "50 60 70");
    Enter("_rgb", "80 80 80"); // an RGB edit to grey: hue and saturation 0
    EXPECT_EQ(box->hsv, LRV_HSV(0, 0, 80));
}

TEST_F(UIRGBBox, SlidersEditAndShowGradients)
{
    Enter("_rgb", "10 20 30");
    SliderNamed<UI_Slider>("_g")->SetValueByUser(100);
    EXPECT_EQ(box->colour, LRV_RGBA8(10, 100, 30, 255));
    EXPECT_EQ(Field("_g")->GetText(), "100");

    auto* red = dynamic_cast<UI_SliderRenderDelegate_BG*>(SliderNamed<UI_Slider>("_r")->renderDelegate.get());
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(red->gradient.width, 256);
    ASSERT_EQ(red->gradient.height, 1);
    EXPECT_TRUE(red->gradientChanged);
    // Each pixel shows the colour the slider would give there: x replaces the red, while green 100
    // and blue 30 come from the current colour.
    EXPECT_EQ(Pixel(red->gradient, 77, 0), LRV_RGBA8(77, 100, 30, 255));
    auto* hue = dynamic_cast<UI_SliderRenderDelegate_BG*>(SliderNamed<UI_Slider>("_h")->renderDelegate.get());
    ASSERT_NE(hue, nullptr);
    EXPECT_EQ(Pixel(hue->gradient, 255, 0), LRV_HSV(359, 255, 255).ToRGBA8());
    // The 256 pixels are spread over the hues 0 to 359 in whole numbers: 128 * 359 / 255 = 180.
    // Saturation and value are full whatever the current colour is.
    EXPECT_EQ(Pixel(hue->gradient, 128, 0), LRV_HSV(128 * 359 / 255, 255, 255).ToRGBA8());

    // The square: saturation across, value up.
    auto* square =
        dynamic_cast<UI_Slider2DRenderDelegate_BG*>(SliderNamed<UI_Slider2D>("_sv")->renderDelegate.get());
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->gradient.width, 256);
    ASSERT_EQ(square->gradient.height, 256);
    EXPECT_EQ(Pixel(square->gradient, 200, 50), LRV_HSV(box->hsv.hue, 200, 50).ToRGBA8());
    // 255.9 must end as 255 and not round up to 256, which would not fit in a channel. Saturation
    // 0 at full value is white.
    SliderNamed<UI_Slider2D>("_sv")->SetValueByUser(LRV_Vec2f(0, 255.9f));
    EXPECT_EQ(box->colour, LRV_RGBA8(255, 255, 255, 255));
    EXPECT_EQ(box->hsv.saturation, 0);
    // The hue-only slider keeps its value and gets no gradient look.
    SliderNamed<UI_Slider>("_hsq")->SetValueByUser(90);
    // The colour is still white from the step before, so the new hue can be seen in the HSV triple
    // but not in the colour.
    EXPECT_EQ(box->hsv.hue, 90);
}

} // namespace

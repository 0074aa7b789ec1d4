/*
 * Keeps one colour both as RGB and as an HSV triple and mirrors it in the named children of the
 * group. A child's change event reaches OnEvent, and OnChildChanged edits the form that child
 * stands for and derives the other from it; colours given as attributes come in through
 * SetAttributes. Both paths end in UpdateChildren, which rewrites the text fields and the swatch
 * and has WriteGradients set the sliders and repaint their pictures. The new value is published
 * and "onChange" run after that, when the children already agree.
 */
#include "ui/rgb_box.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/lexer.h"
#include "base/text.h"
#include "ui/label.h"
#include "ui/slider.h"
#include "ui/slider_delegates.h"
#include "ui/text_field.h"

const LRV_ClassInfo UI_RGBBox::classInfo{"UI_RGBBox", &UI_Group::classInfo};

namespace {

bool SameRGB(const LRV_RGBA8& a, const LRV_RGBA8& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A float's integer part within [lo, hi] (NaN gives lo).
int TruncClamped(float v, int lo, int hi)
{
    if (!(v >= float(lo)))
        return lo;
    // The bound is tested as a float before converting, because int(v) is undefined for a value
    // outside int. With hi at INT_MAX, float(hi) rounds up to 2147483648, and any float below that
    // still fits. NaN has already left through the negated test above.
    return v >= float(hi) ? hi : int(v);
}

template <typename T>
T* Child(UI_View* box, const char* name)
{
    return UI_View::FindViewOf<T>(box, name);
}

// The gradient image of a slider that has the gradient look, or null.
template <typename Look, typename Slider>
UI_GradientLook* GradientOf(Slider* slider)
{
    if (!slider)
        return nullptr;
    return dynamic_cast<Look*>(slider->renderDelegate.get());
}

// Fills a width x height RGBA gradient from a colour per pixel and marks it
// changed.
void FillGradient(UI_GradientLook* look, int width, int height, const std::function<LRV_RGBA8(int, int)>& at)
{
    look->gradient.Reset(width, height, LRV_IMAGE_RGBA8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const LRV_RGBA8 c = at(x, y);
            // Rows follow one another without padding, four bytes a pixel: in a picture 256 wide,
            // x = 3, y = 1 is pixel 259 and starts at byte 1036.
            uint8_t* p = look->gradient.pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    look->gradientChanged = true;
}

} // namespace

void UI_RGBBox::SetAttributes(const LRV_Dict& attrs)
{
    UI_Group::SetAttributes(attrs);
    std::string s;
    LRV_RGBA8 c;
    const bool read = (TryGetDictValue(attrs, "rgb", &s) && ParseColor(s, &c)) ||
                      (TryGetDictValue(attrs, "value", &s) && ParseColor(s, &c));
    if (!read)
        return;
    // Deriving hsv again from an equal RGB would lose what RGB cannot hold: a grey reached by an
    // HSV edit with hue 200 would forget that hue.
    if (!SameRGB(c, colour)) {
        colour = c;
        hsv.FromRGBA8(colour);
    }
    UpdateChildren();
}

void UI_RGBBox::OnEvent(UI_Event* event)
{
    if (auto* changed = UI_EventCast<UI_ValueChangedEvent>(event)) {
        if (changed->view && changed->view != this) {
            event->unhandled = false;
            OnChildChanged(changed->view);
            return;
        }
    }
    UI_Group::OnEvent(event);
}

int UI_RGBBox::GetChildInt(UI_View* child)
{
    if (IsKindOf<UI_Slider>(child))
        return TruncClamped(static_cast<UI_Slider*>(child)->value, INT_MIN, INT_MAX);
    if (IsKindOf<UI_TextField>(child)) {
        const std::string text = static_cast<UI_TextField*>(child)->GetText();
        LRV_Lexer lex(text.c_str(), 0);
        int v;
        return lex.ReadInt(&v) ? v : 0;
    }
    return 0;
}

void UI_RGBBox::ReadIntTriple(UI_View* child, int out[3])
{
    out[0] = out[1] = out[2] = 0;
    if (!IsKindOf<UI_TextField>(child))
        return;
    const std::string text = static_cast<UI_TextField*>(child)->GetText();
    LRV_Lexer lex(text.c_str(), 0);
    int count = 0;
    // Stops at the first thing that is not an integer: "10, 20" gives 10 20 0, and "40" gives 40
    // 40 40.
    while (count < 3 && lex.ReadInt(&out[count])) {
        ++count;
        lex.SkipBlanks();
        if (lex.cur < lex.end && *lex.cur == ',')
            ++lex.cur;
    }
    if (count == 1)
        out[1] = out[2] = out[0];
}

LRV_RGBA8 UI_RGBBox::ReadHexColor(UI_View* child)
{
    std::string text;
    if (IsKindOf<UI_TextField>(child))
        text = static_cast<UI_TextField*>(child)->GetText();
    uint32_t v = 0;
    int digits = 0;
    for (char ch : text) {
        if (digits == 6)
            break;
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            continue;
        v = v << 4 | uint32_t(d);
        ++digits;
    }
    // Moves a short entry up to the high digits: "F80" is 0xF80, shifted by 12 bits to 0xF80000.
    // No digits at all leave 0, which is black.
    v <<= 4 * (6 - digits);
    return LRV_RGBA8(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255);
}

// The child's name picks which copy is edited, the RGB or the HSV triple, and the matching flag is
// set. An unknown name sets neither flag, yet the children are still refreshed and the value is
// published and reported.
void UI_RGBBox::OnChildChanged(UI_View* child)
{
    const std::string& n = child->name;
    LRV_RGBA8 rgb = colour;
    LRV_HSV triple = hsv;
    bool rgbEdit = false, hsvEdit = false;
    if (n == "_r" || n == "_g" || n == "_b") {
        const uint8_t channel = uint8_t(std::clamp(GetChildInt(child), 0, 255));
        (n == "_r" ? rgb.r : n == "_g" ? rgb.g : rgb.b) = channel;
        rgbEdit = true;
    } else if (n == "_rgb") {
        int v[3];
        ReadIntTriple(child, v);
        rgb = LRV_RGBA8(uint8_t(std::clamp(v[0], 0, 255)), uint8_t(std::clamp(v[1], 0, 255)),
                        uint8_t(std::clamp(v[2], 0, 255)), colour.a);
        rgbEdit = true;
    } else if (n == "_hex") {
        rgb = ReadHexColor(child);
        rgbEdit = true;
    } else if (n == "_h" || n == "_hsq") {
        triple.hue = std::clamp(GetChildInt(child), 0, 359);
        hsvEdit = true;
    } else if (n == "_s" || n == "_v") {
        (n == "_s" ? triple.saturation : triple.value) = std::clamp(GetChildInt(child), 0, 255);
        hsvEdit = true;
    } else if (n == "_sv") {
        triple.saturation = triple.value = 0;
        if (IsKindOf<UI_Slider2D>(child)) {
            const LRV_Vec2f v = static_cast<UI_Slider2D*>(child)->value;
            triple.saturation = TruncClamped(v.x(), 0, 255);
            triple.value = TruncClamped(v.y(), 0, 255);
        }
        hsvEdit = true;
    } else if (n == "_hsv") {
        int v[3];
        ReadIntTriple(child, v);
        triple = LRV_HSV(std::clamp(v[0], 0, 359), std::clamp(v[1], 0, 255), std::clamp(v[2], 0, 255));
        hsvEdit = true;
    }
    if (rgbEdit && rgb.ToWord() != colour.ToWord()) {
        colour = rgb;
        hsv.FromRGBA8(colour);
    }
    // The entered triple is kept rather than read back from the colour: at value 0 every hue and
    // saturation gives black, yet the other sliders stay where the user put them.
    if (hsvEdit && !(triple == hsv)) {
        hsv = triple;
        colour = hsv.ToRGBA8();
    }
    // Runs even without a change, since the child may show a number that was clamped: 300 typed in
    // "_r" becomes 255 in the field.
    UpdateChildren();
    const std::string text = ColorToText(colour);
    SetAttribute("value", text);
    const std::string& onChange = GetDictValue(attributes, "onChange");
    if (!onChange.empty())
        RunCommand(onChange + " " + text);
}

void UI_RGBBox::UpdateChildren()
{
    if (UI_Label* swatch = Child<UI_Label>(this, "_blk"))
        swatch->SetAttributes(LRV_Dict{{"bgColor", ColorToText(colour)}});

    const struct {
        const char* name;
        int value;
    } numbers[] = {{"_r", colour.r},      {"_g", colour.g},         {"_b", colour.b},
                   {"_h", hsv.hue}, {"_s", hsv.saturation}, {"_v", hsv.value}};
    for (const auto& f : numbers)
        if (UI_TextField* field = Child<UI_TextField>(this, f.name))
            field->SetText(FormatString("%d", f.value));
    if (UI_TextField* field = Child<UI_TextField>(this, "_rgb"))
        field->SetText(FormatString("%d %d %d", colour.r, colour.g, colour.b));
    if (UI_TextField* field = Child<UI_TextField>(this, "_hsv"))
        field->SetText(FormatString("%d %d %d", hsv.hue, hsv.saturation, hsv.value));
    if (UI_TextField* field = Child<UI_TextField>(this, "_hex"))
        field->SetText(FormatString("%02x%02x%02x", colour.r, colour.g, colour.b));

    WriteGradients();
    SetNeedsDisplay();
}

// The channel, saturation and value strips depend on the other components of the colour, so an
// edit of one slider means refilling the others as well.
void UI_RGBBox::WriteGradients()
{
    const LRV_RGBA8 c = colour;
    const LRV_HSV t = hsv;
    const auto channelAt = [c](int channel) {
        return [c, channel](int i, int) {
            LRV_RGBA8 p(c.r, c.g, c.b, 255);
            (channel == 0 ? p.r : channel == 1 ? p.g : p.b) = uint8_t(i);
            return p;
        };
    };
    // Pixel i runs over 0..255 in each strip. For hue it is scaled to 0..359: i = 128 gives 128 *
    // 359 / 255 = 180, and i = 255 gives 359.
    const struct {
        const char* name;
        float value;
        std::function<LRV_RGBA8(int, int)> at;
    } sliders[] = {
        {"_r", float(c.r), channelAt(0)},
        {"_g", float(c.g), channelAt(1)},
        {"_b", float(c.b), channelAt(2)},
        {"_hsq", float(t.hue), [](int i, int) { return LRV_HSV(std::min(i * 359 / 255, 359), 255, 255).ToRGBA8(); }},
        {"_h", float(t.hue), [](int i, int) { return LRV_HSV(std::min(i * 359 / 255, 359), 255, 255).ToRGBA8(); }},
        {"_s", float(t.saturation), [t](int i, int) { return LRV_HSV(t.hue, i, 255).ToRGBA8(); }},
        {"_v", float(t.value), [t](int i, int) { return LRV_HSV(t.hue, t.saturation, i).ToRGBA8(); }},
    };
    for (const auto& s : sliders) {
        UI_Slider* slider = Child<UI_Slider>(this, s.name);
        if (!slider)
            continue;
        // SetValue clamps to the slider's own range, which starts as 0 1, so the layout has to
        // give these sliders a range that fits, such as 0 255 for "_r".
        slider->SetValue(s.value);
        if (UI_GradientLook* look = GradientOf<UI_SliderRenderDelegate_BG>(slider)) {
            FillGradient(look, 256, 1, s.at);
            slider->SetNeedsDisplay();
        }
    }
    if (UI_Slider2D* square = Child<UI_Slider2D>(this, "_sv")) {
        square->SetValue(LRV_Vec2f(float(t.saturation), float(t.value)));
        if (UI_GradientLook* look = GradientOf<UI_Slider2DRenderDelegate_BG>(square)) {
            // Columns are saturation and rows are value at the current hue, the same axes
            // OnChildChanged reads from the square.
            FillGradient(look, 256, 256, [t](int x, int y) { return LRV_HSV(t.hue, x, y).ToRGBA8(); });
            square->SetNeedsDisplay();
        }
    }
}

/*
 * Carries out a button's command and draws its text or image look, reading the button's state and
 * attributes through widget. Both render delegates remember the state suffix they last fetched
 * colours for, so draws in an unchanged state skip the lookups. SetAttributes clears that memory
 * so that the next Draw fetches from the new attributes.
 */
#include "ui/button_delegates.h"

#include <algorithm>

#include "base/keys.h"
#include "base/text.h"
#include "ui/batch.h"

// ---------------------------------------------------------------------------
// Commands

void UI_ButtonControlDelegate_Cmd::OnClick(int modifiers)
{
    if (!widget)
        return;
    const LRV_Dict& a = widget->attributes;
    std::string line;
    // The mask is compared whole, so SHIFT with a further modifier other than ALT runs "onClick".
    // The chain stops at the first word found; with none present no command runs.
    if ((modifiers == OS_MOD_SHIFT && TryGetDictValue(a, "onClick1", &line)) ||
        (modifiers == (OS_MOD_ALT | OS_MOD_SHIFT) && TryGetDictValue(a, "onClick2", &line)) ||
        TryGetDictValue(a, "onClick", &line))
        widget->RunCommand(line);
}

// ---------------------------------------------------------------------------
// Text look

UI_ButtonRenderDelegate_Text::UI_ButtonRenderDelegate_Text()
{
    textStyle.halign = 2;
    textStyle.valign = 2;
}

void UI_ButtonRenderDelegate_Text::SetAttributes(const LRV_Dict& map)
{
    TryGetDictValue(map, "text", &text);
    box.Read(map);
    textStyle.Read(map);
    lastSuffix = nullptr;
}

void UI_ButtonRenderDelegate_Text::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget)
        return;
    // Disabled wins over pressed and pressed over hover, so a held button under the pointer shows
    // "-s".
    const char* suffix = widget->disabled ? UI_SUFFIX_DISABLED
                         : widget->pressed ? UI_SUFFIX_SELECTED
                         : widget->hover   ? UI_SUFFIX_HOVERED
                                           : UI_SUFFIX_NONE;
    // Compares addresses, not characters; a mismatch between equal texts would only cost another
    // lookup.
    if (suffix != lastSuffix) {
        lastSuffix = suffix;
        const LRV_Dict& a = widget->attributes;
        std::string t;
        float outline;
        if (UI_GetStateValue(a, "outline", suffix, &t) && ParseFloat(t, &outline))
            box.outline = outline;
        box.bgColor = UI_GetStateColor(a, "bgColor", suffix);
        textStyle.color = UI_GetStateColor(a, "textColor", suffix);
    }
    batch.DrawBox(box, widget->frame);
    batch.DrawText(textStyle, widget->frame, text, 0, -1, true);
}

// ---------------------------------------------------------------------------
// Image look

UI_ButtonRenderDelegate_Image::UI_ButtonRenderDelegate_Image()
{
    quad.mode = GL_QUADS;
    textStyle.halign = 2;
    textStyle.valign = 2;
}

UI_ButtonRenderDelegate_Image::~UI_ButtonRenderDelegate_Image()
{
    image.Release();
}

void UI_ButtonRenderDelegate_Image::SetAttributes(const LRV_Dict& map)
{
    box.Read(map);
    TryGetDictValue(map, "text", &text);
    textStyle.Read(map);
    lastSuffix = nullptr;
    std::string t;
    float v;
    if (TryGetDictValue(map, "border", &t) && ParseFloat(t, &v))
        border = v;
    // A turn of 90 degrees gives an offset of 0.25, a quarter of the image's width.
    if (TryGetDictValue(map, "rot", &t) && ParseFloat(t, &v))
        uOffset = v / 360;
}

void UI_ButtonRenderDelegate_Image::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget)
        return;
    // Hover alone picks the suffix; this look has no pressed or disabled variant.
    const char* suffix = widget->hover ? UI_SUFFIX_HOVERED : UI_SUFFIX_NONE;
    if (suffix != lastSuffix) {
        lastSuffix = suffix;
        box.bgColor = UI_GetStateColor(widget->attributes, "bgColor", suffix);
        textStyle.color = UI_GetStateColor(widget->attributes, "textColor", suffix);
    }
    const LRV_Rect& f = widget->frame;
    batch.DrawBox(box, LRV_Rect{f.x0 - border, f.y0 - border, f.x1 + border, f.y1 + border});
    // This test also keeps a zero image size out of the divisions below.
    if (!HasImage()) {
        batch.DrawText(textStyle, f, text, 0, -1, true);
        return;
    }
    const float tw = float(image.size[0]), th = float(image.size[1]);
    // Half the fitting scale, so that hw and hh are half extents. A 200 by 100 image in a 100 by
    // 100 frame gives min(0.5, 1) * 0.5 = 0.25, hence hw 50 and hh 25.
    const float k = std::min(f.Width() / tw, f.Height() / th) * 0.5f;
    const float cx = (f.x0 + f.x1) / 2, cy = (f.y0 + f.y1) / 2;
    const float hw = tw * k, hh = th * k;
    // The span stays one image wide: an offset of 0.25 samples 0.25 to 1.25, which needs a
    // wrapping texture.
    const float u0 = uOffset, u1 = 1 + uOffset;
    // The batch is a member reused by each draw, so the previous quad has to go first.
    quad.Clear();
    quad.mode = GL_QUADS;
    quad.SetColour(1, 1, 1, 1);
    quad.texCoord = LRV_Vec2f(u0, 0);
    quad.AddVertex2D(LRV_Vec2f(cx - hw, cy - hh));
    quad.texCoord = LRV_Vec2f(u1, 0);
    quad.AddVertex2D(LRV_Vec2f(cx + hw, cy - hh));
    quad.texCoord = LRV_Vec2f(u1, 1);
    quad.AddVertex2D(LRV_Vec2f(cx + hw, cy + hh));
    quad.texCoord = LRV_Vec2f(u0, 1);
    quad.AddVertex2D(LRV_Vec2f(cx - hw, cy + hh));
    batch.AddTextured(&quad, image, 2);
}

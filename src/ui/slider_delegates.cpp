/*
 * Draws the sliders in three looks: a bar with a cursor and a value text, a row of blocks, and a
 * gradient picture with a marker. Each Draw reads value, range and mouse state from its widget at
 * that moment and returns at once without one, so no copy of the value is kept here. The bar takes
 * its fill from the shared value rules, while the blocks count steps themselves. Gradient pixels
 * are written from outside, flagged by gradientChanged and uploaded by UploadIfChanged in the next
 * Draw.
 */
#include "ui/slider_delegates.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/font.h"
#include "ui/window.h"

namespace {

constexpr char16_t kCircle = 0x25EF;
constexpr float kHoverInset = 6;
constexpr float kHoverRadius = 4;
constexpr float kCircleHalfSize = 12;
constexpr float kCircleTextSize = 16;
// More blocks than this would be thinner than a point on any screen.
constexpr double kMaxBlocks = 4096;

// One symbol-font character centred on a point, in a square of half size s.
void DrawSymbol(UI_Batch& batch, char16_t ch, const LRV_Vec2f& centre, float s, float textSize,
                const LRV_RGBA8& colour)
{
    UI_TextStyle look;
    look.size = LRV_Vec2f(textSize, textSize);
    look.halign = 2;
    look.valign = 2;
    look.color = colour;
    look.font = UI_FONT_SYMBOL;
    batch.DrawWideText(look, LRV_Rect{centre.x() - s, centre.y() - s, centre.x() + s, centre.y() + s},
                       std::u16string(1, ch));
}

} // namespace

// ---------------------------------------------------------------------------
// Bar

void UI_SliderRenderDelegate_Bar::SetAttributes(const LRV_Dict& map)
{
    GetDictColor(map, "color", &colour);
    GetDictColor(map, "bgColor", &background);
    GetDictColor(map, "bgColor-h", &hoverBackground);
    GetDictFloat(map, "barSize", &barSize);
    GetDictFloat(map, "radius", &radius);
    std::string text;
    if (TryGetDictValue(map, "cursor", &text)) {
        const std::u16string wide = Utf8ToWide(text);
        cursor = wide.empty() ? 0 : wide[0];
    }
    GetDictFloat(map, "cursorSize", &cursorSize);
    valueText.Read(map);
    valueText.border = 0; // the slider's "border" insets its track, not the text
    std::string word;
    if (TryGetDictValue(map, "format", &word))
        valueFormat = UI_FindTextFormat(word).in;
}

std::string UI_SliderRenderDelegate_Bar::ValueText() const
{
    if (!widget)
        return std::string();
    const UI_Slider& s = *widget;
    UI_TextFormatter format = valueFormat;
    // Without a usable "format" the text follows snap: 5 is whole and picks "i", 0.5 or no snap
    // picks "f.2". This is chosen at each call, so a later change of snap counts.
    if (!format)
        format = UI_FindTextFormat(s.snap > 0 && std::floor(s.snap) == s.snap ? "i" : "f.2").in;
    return format(FormatString("%f", double(s.value)));
}

void UI_SliderRenderDelegate_Bar::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget)
        return;
    const UI_Slider& s = *widget;
    const LRV_Rect& f = s.frame;
    const float cy = (f.y0 + f.y1) / 2;
    const float length = f.Width() - 2 * s.border;
    const float fill = UI_SliderFillFraction(s.value, s.min, s.max, s.snap, s.exclusive);
    if (s.hover || s.pressed) {
        // The track starts border inside the frame, so this puts the background 6 points beyond
        // the track at either end: with border 2 it reaches 4 outside the frame.
        const float grow = kHoverInset - s.border;
        batch.FillRect(hoverBackground.ToWord(), LRV_Rect{f.x0 - grow, f.y0, f.x1 + grow, f.y1}, 15, kHoverRadius);
    }
    const float left = f.x0 + s.border;
    // Here barSize is half the bar's height, measured both ways from the centre line; the block
    // look uses it as the full height.
    batch.FillRect(background.ToWord(), LRV_Rect{left, cy - barSize, left + length, cy + barSize}, 15, radius);
    batch.FillRect(colour.ToWord(), LRV_Rect{left, cy - barSize, left + fill * length, cy + barSize}, 15, radius);
    if (cursor != 0 && cursorSize > 0) {
        const float size = s.pressed ? cursorSize * 1.2f : cursorSize;
        DrawSymbol(batch, cursor, LRV_Vec2f(left + fill * length, cy), size, 2 * size, colour);
    }
    if (valueText.color.a != 0 && valueText.size.x() > 0)
        batch.DrawText(valueText, LRV_Rect{left, f.y0, left + length, f.y1}, ValueText());
}

// ---------------------------------------------------------------------------
// Block

void UI_SliderRenderDelegate_Block::SetAttributes(const LRV_Dict& map)
{
    GetDictColor(map, "color", &colour);
    GetDictColor(map, "bgColor-h", &hoverBackground);
    GetDictFloat(map, "barSize", &barSize);
}

int UI_SliderRenderDelegate_Block::HoveredBlock(int count) const
{
    if (!widget || !widget->window || !widget->hover)
        return -1;
    // The blocks run left to right whatever the slider's dir, so the block
    // under the mouse is taken along x in both directions.
    const UI_Slider& s = *widget;
    const float track = s.frame.Width() - 2 * s.border;
    if (!(track > 0))
        return -1;
    // A cell is a block with half the space on either side: on a track 100 wide with 5 blocks, 45
    // from its start is floor(5 * 45 / 100) = 2. The index is checked as a double before it
    // becomes an int.
    const double i = std::floor(double(count) * (s.window->mouse.position.x() - s.frame.x0 - s.border) / track);
    return i >= 0 && i < count ? int(i) : -1;
}

void UI_SliderRenderDelegate_Block::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget)
        return;
    const UI_Slider& s = *widget;
    const LRV_Rect& f = s.frame;
    if (s.hover || s.pressed)
        batch.FillRect(hoverBackground.ToWord(), f, 15, kHoverRadius);
    const float step = s.snap > 0 && std::isfinite(s.snap) ? s.snap : 1.0f;
    const double lo = std::floor(double(s.min / step + 0.5f));
    const double hi = std::floor(double(s.max / step + 0.5f));
    const double blocks = hi - lo;
    // The negated test also stops NaN, and the upper limit stops the huge count of a tiny snap
    // before the conversion to int and the loop.
    if (!(blocks >= 1) || blocks > kMaxBlocks)
        return;
    const int n = int(blocks);
    const float gap = s.border;
    // The n blocks have n + 1 spaces of 2 * gap around them: 120 wide, border 2 and 5 blocks leave
    // (120 - 24) / 5 = 19.2 each. A frame too narrow gives width 0, not a negative one.
    const float t = std::max((f.Width() - float(n + 1) * 2 * gap) / float(n), 0.0f);
    // Index of the last filled block, the one the value stands on: range 0 5 and value 2 give 2,
    // so blocks 0, 1 and 2 are filled.
    const double filledUpTo = std::floor(double(s.value / step)) - lo;
    const int hovered = HoveredBlock(n);
    const float y = f.y0 + (f.Height() - barSize) / 2;
    for (int i = 0; i < n; ++i) {
        const float x = f.x0 + 2 * gap + float(i) * (t + 2 * gap);
        const LRV_RGBA8 c = double(i) <= filledUpTo ? colour : (i == hovered ? kEmptyHovered : kEmpty);
        batch.FillRect(c.ToWord(), LRV_Rect{x, y, x + t, y + barSize}, 15, 1);
    }
}

// ---------------------------------------------------------------------------
// Gradient looks

UI_GradientLook::~UI_GradientLook()
{
    texture.Release();
}

void UI_GradientLook::ReadMarkerColour(const LRV_Dict& map)
{
    GetDictColor(map, "curColor", &markerColour);
}

void UI_GradientLook::UploadIfChanged()
{
    if (!gradientChanged)
        return;
    // Cleared before the picture is checked, so an unusable one is uploaded as empty once, not at
    // each draw.
    gradientChanged = false;
    // Only 8-bit RGBA pixels are read; any other picture uploads as empty.
    const bool usable = gradient.format == LRV_IMAGE_RGBA8 && gradient.pixels && gradient.width > 0 &&
                        gradient.height > 0;
    const int size[3] = {usable ? gradient.width : 0, usable ? gradient.height : 0, 0};
    texture.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, usable ? gradient.pixels : nullptr);
    // Clamping keeps linear filtering from blending the first and last colours of a strip at its
    // ends.
    SetTextureParams(texture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR);
}

void UI_GradientLook::BuildQuad(const LRV_Rect& f, bool rotated)
{
    quad.Clear();
    quad.mode = GL_QUADS;
    quad.SetColour(1, 1, 1, 1);
    if (!rotated) {
        quad.AddRectQuad(f);
        return;
    }
    const float corners[4][2] = {{f.x0, f.y0}, {f.x1, f.y0}, {f.x1, f.y1}, {f.x0, f.y1}};
    // Swaps the axes: u grows with y and v with x, so a strip 256 wide and 1 high runs from y0 to
    // y1, the way ApplyCursor maps a vertical track.
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        quad.texCoord = LRV_Vec2f(uv[i][0], uv[i][1]);
        quad.AddVertex2D(LRV_Vec2f(corners[i][0], corners[i][1]));
    }
}

void UI_SliderRenderDelegate_BG::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget)
        return;
    const UI_Slider& s = *widget;
    const LRV_Rect& f = s.frame;
    const bool vertical = s.dir == 1;
    BuildQuad(f, vertical);
    UploadIfChanged();
    batch.AddTextured(&quad, texture, 2);
    if (markerColour.a == 0)
        return;
    const float t = UI_RangeFraction(s.value, s.min, s.max);
    marker.Clear();
    marker.mode = GL_QUADS;
    const LRV_RGBA8& c = markerColour;
    marker.SetColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    if (vertical) {
        const float y = f.y0 + f.Height() * t - 1;
        marker.AddRectQuad(LRV_Rect{f.x0, y, f.x1, y + 2});
    } else {
        // Centres a marker 2 points wide on the value: in a frame from x = 10, 100 wide, t = 0.5
        // covers 59 to 61.
        const float x = f.x0 + f.Width() * t - 1;
        marker.AddRectQuad(LRV_Rect{x, f.y0, x + 2, f.y1});
    }
    batch.AddTextured(&marker, R_Texture(), 2);
}

void UI_Slider2DRenderDelegate_BG::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget)
        return;
    const UI_Slider2D& s = *widget;
    const LRV_Rect& f = s.frame;
    BuildQuad(f, false);
    UploadIfChanged();
    batch.AddTextured(&quad, texture, 1);
    // Undoes the mapping of UI_Slider2D::ApplyCursor, so without snap the circle sits under a
    // mouse dragged inside the frame.
    const LRV_Vec2f centre(f.x0 + UI_RangeFraction(s.value.x(), s.min, s.max) * f.Width(),
                           f.y0 + UI_RangeFraction(s.value.y(), s.min, s.max) * f.Height());
    DrawSymbol(batch, kCircle, centre, kCircleHalfSize, kCircleTextSize, markerColour);
}

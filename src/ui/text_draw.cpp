// Text as glyph quads: markup, anchoring, measuring and the quads themselves.

#include <algorithm>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/font.h"
#include "ui/locale.h"

namespace {

// Has to run before FindGlyph is asked for the same characters, as measuring and drawing treat a
// glyph that is not found as missing.
void CacheText(UI_Font& font, const std::u16string& text)
{
    if (font.isBitmap)
        font.CacheGlyphsBitmap(text);
    else
        font.CacheGlyphsFreeType(text);
}

// One quad over [left, right] x [bottom, top] showing the glyph's atlas cell,
// corners top-left, top-right, bottom-right, bottom-left.
void AddGlyphQuad(R_VertexBatch& b, const UI_Glyph& g, float left, float top, float right, float bottom)
{
    // Texture coordinates are in atlas pixels, not divided by the atlas size. The smaller v goes
    // with the top edge, while y on screen grows upwards.
    const float u0 = g.atlasX, v0 = g.atlasY, u1 = float(g.atlasX + g.width), v1 = float(g.atlasY + g.height);
    b.texCoord = LRV_Vec2f(u0, v0);
    b.AddVertex2D(LRV_Vec2f(left, top));
    b.texCoord = LRV_Vec2f(u1, v0);
    b.AddVertex2D(LRV_Vec2f(right, top));
    b.texCoord = LRV_Vec2f(u1, v1);
    b.AddVertex2D(LRV_Vec2f(right, bottom));
    b.texCoord = LRV_Vec2f(u0, v1);
    b.AddVertex2D(LRV_Vec2f(left, bottom));
}

// The code unit of markup digits: hexadecimal ('a'-'z' from 10, other units
// taken as upper-case letters) or decimal; wraps at 16 bits.
char16_t MarkupCode(const std::u16string& digits, bool hex)
{
    uint16_t v = 0;
    for (char16_t c : digits) {
        int d;
        if (!hex)
            d = int(c) - '0';
        else if (c >= u'0' && c <= u'9')
            d = int(c) - '0';
        else if (c >= u'a' && c <= u'z')
            d = int(c) - 'a' + 10;
        else
            d = int(c) - 'A' + 10;
        // Hexadecimal "41" gives 4 * 16 + 1 = 65, the letter A; decimal "65" gives 6 * 10 + 5, the
        // same code.
        v = uint16_t(v * (hex ? 16 : 10) + d);
    }
    return char16_t(v);
}

// The pen advance of a code unit in points: the glyph's advance scaled from
// the font's base size, or the text size's em width for a missing glyph.
float GlyphAdvance(const UI_Font& font, const LRV_Vec2f& scaled, char16_t ch)
{
    // With a scaled em width of 20, a base size of 40 and an advance of 30, the pen moves 20 / 40
    // * 30 = 15 points.
    const UI_Glyph* g = font.FindGlyph(uint16_t(ch));
    return g ? scaled.x() / font.baseSize * g->advance : scaled.x();
}

} // namespace

namespace {

// Calls each(i, advance) for every code unit of the text as DrawText places
// it; nothing without a usable font or size.
template <typename Each>
void ForEachAdvance(const UI_TextStyle& style, const std::u16string& text, Each each)
{
    UI_Font* font = UI_FontTable::Get().GetFont(style.font);
    if (!font)
        return;
    const LRV_Vec2f scaled(style.size.x() * font->scale.x(), style.size.y() * font->scale.y());
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // the base size is a divisor in GlyphAdvance.
    if (!(scaled.x() > 0) || !(font->baseSize > 0))
        return;
    CacheText(*font, text);
    for (size_t i = 0; i < text.size(); ++i)
        each(i, GlyphAdvance(*font, scaled, text[i]));
}

} // namespace

std::vector<float> UI_TextAdvances(const UI_TextStyle& style, const std::u16string& text)
{
    // Starts at zero, so without a usable font or size the result still has one entry per code
    // unit.
    std::vector<float> advances(text.size(), 0.0f);
    ForEachAdvance(style, text, [&](size_t i, float advance) { advances[i] = advance; });
    return advances;
}

float UI_TextWidth(const UI_TextStyle& style, const std::u16string& text)
{
    float width = 0;
    ForEachAdvance(style, text, [&](size_t, float advance) { width += advance; });
    return width;
}

void UI_Batch::DrawText(const UI_TextStyle& style, const LRV_Rect& rect, const std::string& text, int start,
                        int count, bool markup)
{
    // Capped so that the length fits the int arithmetic of start and count.
    const int length = int(std::min<size_t>(text.size(), size_t(INT32_MAX)));
    start = std::clamp(start, 0, length);
    // A negative count means up to the end. The sum is made in 64 bits and cut to the length:
    // start 3 and count 4 in a text of 5 bytes end at 5.
    const int end = count < 0 ? length : int(std::min<int64_t>(length, int64_t(start) + count));
    if (end <= start)
        return;
    // Start and count are bytes of the UTF-8 text, so they have to fall on character boundaries.
    // The cut comes before the markup test, which therefore looks at the first character of the
    // cut piece.
    DrawWideText(style, rect, Utf8ToWide(std::string_view(text).substr(size_t(start), size_t(end - start))), 0, -1,
                 markup);
}

std::u16string UI_ShownText(const std::u16string& text, bool markup)
{
    if (!markup || text.empty())
        return text;
    if (text[0] == u'*') {
        const std::u16string key = text.substr(1);
        const std::string* translation = UI_LocaleTable::Get().Find(WideToUtf8(key));
        // A key without a translation is shown itself, without the star.
        return translation ? Utf8ToWide(*translation) : key;
    }
    if (text[0] == u'^') {
        // "^x41" and "^65" both show the single letter A; a lone "^" shows nothing.
        if (text.size() > 2 && (text[1] == u'x' || text[1] == u'X'))
            return std::u16string(1, MarkupCode(text.substr(2), true));
        if (text.size() >= 2)
            return std::u16string(1, MarkupCode(text.substr(1), false));
        return std::u16string();
    }
    return text;
}

float UI_TextRoom(const UI_TextStyle& style, const LRV_Rect& rect)
{
    // For a rectangle from 0 to 100 with border 5, centred text has 90 points of room. An x offset
    // of 10 leaves left-aligned text 95 - 15 = 80, and an offset of -10 leaves right-aligned text
    // 85 - 5 = 80. Centred text ignores the offset, as DrawRun does when it anchors.
    const float x0 = rect.x0 + style.border, x1 = rect.x1 - style.border;
    if (style.halign == 1)
        return x1 - (x0 + style.offset.x());
    if (style.halign == 3)
        return x1 + style.offset.x() - x0;
    return x1 - x0;
}

float UI_TextFrameWidth(const UI_TextStyle& style, float textWidth)
{
    // UI_TextRoom of the rectangle [0, w]: w less what the style takes.
    const float taken = -UI_TextRoom(style, LRV_Rect{0, 0, 0, 0});
    // Left-aligned with border 5 and x offset 10, the empty rectangle has room -5 - 15 = -20, so
    // 20 is taken and a text 60 wide needs a frame of 80. An offset that outweighs the text cannot
    // push the result below zero.
    return std::max(0.0f, textWidth + taken);
}

void UI_Batch::DrawWideText(const UI_TextStyle& style, LRV_Rect rect, const std::u16string& text, int start,
                            int count, bool markup)
{
    // Markup draws the whole shown text: start and count are for plain text.
    if (markup && !text.empty() && (text[0] == u'*' || text[0] == u'^')) {
        // The shown text goes straight to DrawRun, so a translation that itself begins with a star
        // or caret is not expanded again.
        const std::u16string shown = UI_ShownText(text, true);
        if (!shown.empty())
            DrawRun(style, rect, shown, 0, -1);
        return;
    }
    DrawRun(style, rect, text, start, count);
}

void UI_Batch::DrawRun(const UI_TextStyle& style, LRV_Rect rect, const std::u16string& text, int start, int count)
{
    const int length = int(std::min<size_t>(text.size(), size_t(INT32_MAX)));
    if (style.color.a == 0 || start < 0 || start >= length)
        return;
    // Here start and count are UTF-16 code units; a count past the end is cut to what is left.
    const int n = count < 0 ? length - start : int(std::min<int64_t>(length, int64_t(start) + count)) - start;
    if (n < 1)
        return;
    UI_Font* fontPtr = UI_FontTable::Get().GetFont(style.font);
    if (!fontPtr)
        return;
    UI_Font& font = *fontPtr;

    // Taken before the rectangle is inset below, because UI_TextRoom subtracts the border itself
    // and would otherwise count it twice.
    const float limit = UI_TextRoom(style, rect);
    rect.x0 += style.border;
    rect.x1 -= style.border;
    float anchorX;
    if (style.halign == 1)
        anchorX = rect.x0 + style.offset.x();
    else if (style.halign == 3)
        anchorX = rect.x1 + style.offset.x();
    else
        anchorX = (rect.x0 + rect.x1) / 2;
    float anchorY;
    // Alignment picks the edge that the anchor sits on; the offset moves edge anchors only, and a
    // centred axis ignores it.
    if (style.valign == 1)
        anchorY = rect.y0 + style.offset.y();
    else if (style.valign == 3)
        anchorY = rect.y1 + style.offset.y();
    else
        anchorY = (rect.y0 + rect.y1) / 2;

    const LRV_RGBA8 c = style.color;
    glyphs.SetColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);

    const LRV_Vec2f scaled(style.size.x() * font.scale.x(), style.size.y() * font.scale.y());
    if (!(scaled.x() > 0) || !(font.baseSize > 0))
        return;
    // Converts glyph measures, given at the font's base size, into points for each axis.
    const LRV_Vec2f ratio = scaled / font.baseSize;

    if (style.font == UI_FONT_SYMBOL || style.font == UI_FONT_ICON) {
        // Only the first character, centred vertically on the anchor.
        const char16_t ch = text[size_t(start)];
        CacheText(font, std::u16string(1, ch));
        const UI_Glyph* g = font.FindGlyph(uint16_t(ch));
        if (!g)
            return;
        // Aligned by the width of the glyph's image, not its advance, and drawn whole even where
        // it is wider than the room.
        const float w = g->width * ratio.x(), h = g->height * ratio.y();
        float left = anchorX;
        if (style.halign == 3)
            left -= w;
        else if (style.halign == 2)
            left -= w / 2;
        const float bottom = anchorY - h / 2;
        AddGlyphQuad(glyphs, *g, left, bottom + h, left + w, bottom);
        return;
    }

    const std::u16string run = text.substr(size_t(start), size_t(n));
    CacheText(font, run);
    // The capital A is needed for the baseline below even when the run does not contain it.
    CacheText(font, u"A");
    auto advanceOf = [&](char16_t ch) { return GlyphAdvance(font, scaled, ch); };
    float total = 0;
    size_t taken = 0;
    for (; taken < run.size(); ++taken) {
        const float a = advanceOf(run[taken]);
        // Whole glyphs are dropped from the end once the room is used up. With a limit of 50 and
        // advances of 20 each, two are taken, since a third would make 60. The total covers only
        // those taken, so right and centre alignment fit the visible part.
        if (total + a > limit)
            break;
        total += a;
    }
    float x = anchorX;
    if (style.halign == 3)
        x = anchorX - total;
    else if (style.halign == 2)
        x = anchorX - total / 2;
    const UI_Glyph* capital = font.FindGlyph(u'A');
    // Puts the middle of a capital A on the anchor, so the baseline does not depend on the letters
    // in the run. With top 30, height 28 and ratio 0.5 the baseline lies (30 - 14) * 0.5 = 8 below
    // the anchor.
    const float y = anchorY - (capital ? (capital->top - capital->height / 2.0f) * ratio.y() : 0.0f);
    for (size_t i = 0; i < taken; ++i) {
        // A missing glyph draws nothing, but the pen still moves on by the em width, leaving a
        // gap.
        if (const UI_Glyph* g = font.FindGlyph(uint16_t(run[i]))) {
            const float left = x - g->offsetX * ratio.x();
            const float top = y + g->top * ratio.y();
            AddGlyphQuad(glyphs, *g, left, top, left + g->width * ratio.x(), top - g->height * ratio.y());
        }
        x += advanceOf(run[i]);
    }
}

/*
 * Checks what a UI batch collects when boxes and text are drawn into it: filled shapes arrive as
 * vertices in `triangles`, characters as quads in `glyphs`. The plain tests need no font; those on
 * the font fixture load one before they expect glyphs, since text without a loaded font adds
 * nothing. `DrawText` turns a style, a rectangle and a string into vertices, and `Quads` turns
 * these back into rectangles that can be compared. Heights grow upwards, so the top of a glyph has
 * the larger y.
 */
#include <gtest/gtest.h>

#include "ui/batch.h"
#include "ui/render_command.h"
#include "ui_fixture.h"

namespace {

// Glyph quads as {left, bottom, right, top} rectangles.
std::vector<LRV_Rect> Quads(const UI_Batch& b)
{
    // Four vertices make one glyph, where vertex i is the top left corner and i + 2 the opposite
    // one, so these two give the whole rectangle. The bound i + 3 keeps an incomplete last group
    // from being read.
    std::vector<LRV_Rect> out;
    const R_VertexBatch& g = b.glyphs;
    for (int i = 0; i + 3 < g.Count(); i += 4) {
        const R_Vertex& tl = g.vertices.data[i];
        const R_Vertex& br = g.vertices.data[i + 2];
        out.push_back(LRV_Rect{tl.position[0], br.position[1], br.position[0], tl.position[1]});
    }
    return out;
}

UI_TextStyle Style(int halign = 1)
{
    // An alignment of 1 puts text at the left edge, 2 in the centre and 3 at the right edge. The
    // colour must be opaque, because text with alpha 0 adds no glyphs.
    UI_TextStyle s;
    s.size = LRV_Vec2f(16, 16);
    s.halign = halign;
    s.color = LRV_RGBA8(255, 255, 255, 255);
    return s;
}

// 300 wide and 30 high with its middle line at y = 25, the height the centring checks below
// expect.
const LRV_Rect kRect{10, 10, 310, 40};

} // namespace

TEST(UIBatch, FillRectAndBoxAddOnlyWhatShows)
{
    UI_Batch b;
    b.FillRect(0x00FFFFFFu, kRect); // alpha 0, whatever the other bytes
    b.FillRect(0xFF0000FFu, LRV_Rect{5, 5, 5, 9}); // empty
    EXPECT_EQ(b.triangles.Count(), 0);
    // The highest byte of the packed colour is alpha and the lowest is red, so 0xFF0000FF gives
    // red 1, green 0 and alpha 1. A rectangle takes two triangles, hence 6 vertices.
    b.FillRect(0xFF0000FFu, kRect); // opaque red
    ASSERT_EQ(b.triangles.Count(), 6);
    EXPECT_EQ(b.triangles.vertices.data[0].colour[0], 1.0f);
    EXPECT_EQ(b.triangles.vertices.data[0].colour[1], 0.0f);
    EXPECT_EQ(b.triangles.vertices.data[0].colour[3], 1.0f);

    UI_BoxStyle box;
    b.Clear();
    b.DrawBox(box, kRect); // transparent by default
    EXPECT_EQ(b.triangles.Count(), 0);
    box.Read(LRV_Dict{{"bgColor", "10 20 30"}, {"outline", "1"}, {"radius", "4"}});
    b.DrawBox(box, kRect);
    // The expected count comes from the border call itself, with the radius 4 read above and a
    // width of 1, so the test does not depend on how many segments a corner has.
    R_VertexBatch band;
    band.AddRoundedRectBorder(kRect.x0, kRect.y0, kRect.Width(), kRect.Height(), 4, 1);
    EXPECT_EQ(b.triangles.Count(), band.Count()); // only the band
    EXPECT_FLOAT_EQ(b.triangles.vertices.data[0].colour[2], 30 / 255.0f);
}

TEST(UIBatch, StylesReadStateKeysFirst)
{
    const LRV_Dict attributes{{"bgColor", "1 2 3"}, {"bgColor-h", "4 5 6"}, {"textSize", "12"}, {"textAlign", "3"},
                              {"textFont", "2"},    {"border", "1.5"},     {"textOffset", "1 2"}, {"corner", "x"}};
    UI_BoxStyle box;
    box.corner = 5;
    // With the suffix "-h" the key "bgColor-h" is found and wins. "-s" further down has no key of
    // its own and falls back to plain "bgColor".
    box.Read(attributes, "-h");
    EXPECT_EQ(box.bgColor, LRV_RGBA8(4, 5, 6, 255));
    EXPECT_EQ(box.corner, 5); // unreadable: unchanged
    box.Read(attributes, "-s");
    EXPECT_EQ(box.bgColor, LRV_RGBA8(1, 2, 3, 255));
    UI_TextStyle text;
    text.Read(attributes);
    EXPECT_EQ(text.size, LRV_Vec2f(12, 12));
    EXPECT_EQ(text.halign, 3);
    EXPECT_EQ(text.font, 2);
    EXPECT_EQ(text.border, 1.5f);
    EXPECT_EQ(text.offset, LRV_Vec2f(1, 2));
}

TEST(UIBatch, ClearResetsModesAndGivesBackTextures)
{
    UI_Batch b;
    R_VertexBatch quad;
    R_Texture none; // id 0: drawn untextured, no reference taken
    b.AddTextured(&quad, none, 1);
    // Changed by hand so that Clear has a mode to put back.
    b.triangles.mode = GL_LINES;
    b.FillRect(0xFFFFFFFFu, kRect);
    EXPECT_FALSE(b.IsEmpty());
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.triangles.mode, GLenum(GL_TRIANGLES));
    EXPECT_EQ(b.glyphs.mode, GLenum(GL_QUADS));
    EXPECT_EQ(b.glyphs.vertices.granularity, 1024);
}

TEST(UIBatch, ViewportFromPoints)
{
    struct Case {
        LRV_Rect rect;
        float scale;
        int viewport[4];
    };
    // A viewport is x, y, width and height in pixels. In the first case the left edge is 0.5 * 2 =
    // 1 and the width 9.7 * 2 = 19.4, which must become 20: rounding to the nearest would give 19.
    const Case cases[] = {
        {{0.5f, 0.5f, 10.2f, 10.2f}, 2, {1, 1, 20, 20}},
        {{0, 0, 1200, 600}, 1, {0, 0, 1200, 600}},
        {{10, 20, 30, 40}, 1.5f, {15, 30, 30, 30}},
    };
    for (const Case& c : cases) {
        int vp[4];
        UI_ViewportFromRect(c.rect, c.scale, vp);
        EXPECT_EQ(std::vector<int>(vp, vp + 4), std::vector<int>(c.viewport, c.viewport + 4));
    }
}

using UIText = UIFonts;

TEST_F(UIText, LeftAlignedRunStartsAtTheAnchorAndCentresCapitals)
{
    LoadSans();
    UI_Batch b;
    b.DrawText(Style(1), kRect, "HA");
    const std::vector<LRV_Rect> q = Quads(b);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[0].x0, 10 + 2, 2.0f); // H's small left bearing
    // A capital sits centred on the rectangle's middle line.
    EXPECT_NEAR((q[1].y0 + q[1].y1) / 2, 25.0f, 0.01f);
    EXPECT_LT(q[0].x1, q[1].x0 + 1);
    EXPECT_EQ(b.glyphs.vertices.data[0].colour[0], 1.0f);
}

TEST_F(UIText, TextWiderThanItsRectangleLosesWholeTrailingCharacters)
{
    LoadSans();
    UI_Batch wide, narrow;
    wide.DrawText(Style(1), kRect, "MMMMMMMMMM");
    const std::vector<LRV_Rect> all = Quads(wide);
    // All ten fit into the 300 points of kRect, so the distance between two neighbours is the true
    // advance of an M.
    ASSERT_EQ(all.size(), 10u);
    // A rectangle that ends inside the fifth M keeps four.
    const float advance = all[1].x0 - all[0].x0;
    narrow.DrawText(Style(1), LRV_Rect{10, 10, 10 + advance * 4.5f, 40}, "MMMMMMMMMM");
    EXPECT_EQ(Quads(narrow).size(), 4u);
}

TEST_F(UIText, MarkupSelectsOneCharacterOrATranslation)
{
    LoadSans();
    UI_LocaleTable::Get().table = {{"greet", "AB"}};
    // Start 0 and count -1 take the whole string. Each call uses a fresh batch, so the results can
    // be compared directly.
    auto quads = [&](const std::string& text, bool markup = true) {
        UI_Batch b;
        b.DrawText(Style(2), kRect, text, 0, -1, markup);
        return Quads(b);
    };
    const std::vector<LRV_Rect> a = quads("A");
    ASSERT_EQ(a.size(), 1u);
    // Hexadecimal 41 and decimal 65 are both the code of "A". With markup off, the last check gets
    // the three characters of "^65" as they stand.
    EXPECT_EQ(quads("^x41"), a);
    EXPECT_EQ(quads("^X41"), a);
    EXPECT_EQ(quads("^65"), a);
    EXPECT_TRUE(quads("^").empty());
    EXPECT_EQ(quads("*greet"), quads("AB"));
    EXPECT_EQ(quads("*AB"), quads("AB")); // no translation: the key itself
    EXPECT_EQ(quads("^65", false).size(), 3u);
}

TEST_F(UIText, CentredTextIgnoresTheOffsetAndRightTextEndsAtTheEdge)
{
    LoadSans();
    UI_TextStyle centred = Style(2);
    UI_Batch plain, shifted;
    plain.DrawText(centred, kRect, "Mid");
    centred.offset = LRV_Vec2f(30, 5);
    shifted.DrawText(centred, kRect, "Mid");
    EXPECT_EQ(Quads(plain), Quads(shifted));

    UI_TextStyle left = Style(1);
    left.offset = LRV_Vec2f(30, 0);
    UI_Batch moved;
    moved.DrawText(left, kRect, "M");
    UI_Batch unmoved;
    unmoved.DrawText(Style(1), kRect, "M");
    EXPECT_NEAR(Quads(moved)[0].x0 - Quads(unmoved)[0].x0, 30.0f, 0.001f);

    UI_Batch right;
    right.DrawText(Style(3), kRect, "M");
    const LRV_Rect m = Quads(right)[0];
    EXPECT_LE(m.x1, kRect.x1 + 0.01f);
    EXPECT_GT(m.x1, kRect.x1 - 4);
}

TEST_F(UIText, NothingForInvisibleOrUnloadedText)
{
    // The same batch serves the whole test, so the counts add up: 0 while nothing shows, 4 after
    // the first glyph and 8 after the second.
    UI_Batch b;
    b.DrawText(Style(), kRect, "A"); // no font loaded at all
    EXPECT_EQ(b.glyphs.Count(), 0);
    LoadSans();
    UI_TextStyle clear = Style();
    clear.color.a = 0;
    b.DrawText(clear, kRect, "A");
    b.DrawText(Style(), kRect, "A", 5, 1); // start beyond the text
    b.DrawText(Style(), kRect, "");
    EXPECT_EQ(b.glyphs.Count(), 0);
    UI_TextStyle user = Style();
    user.font = 5; // empty slot: slot 0 draws
    b.DrawText(user, kRect, "A");
    EXPECT_EQ(b.glyphs.Count(), 4);
    b.DrawText(Style(), kRect, "ABC", 1, 1); // one byte from the second
    EXPECT_EQ(b.glyphs.Count(), 8);
}

TEST_F(UIText, SymbolFontDrawsOnlyTheFirstCharacter)
{
    table().LoadFont(UI_FONT_SYMBOL, kDejaVuSans, LRV_Vec2f(1, 1), false);
    UI_TextStyle s = Style(1);
    s.font = UI_FONT_SYMBOL;
    UI_Batch b;
    b.DrawText(s, kRect, "\xE2\x96\xB6 and more"); // U+25B6 first
    const std::vector<LRV_Rect> q = Quads(b);
    ASSERT_EQ(q.size(), 1u);
    // The symbol starts exactly at the left edge, with no allowance for a bearing as the H needed
    // above.
    EXPECT_FLOAT_EQ(q[0].x0, kRect.x0);
    EXPECT_NEAR((q[0].y0 + q[0].y1) / 2, 25.0f, 0.01f);
}

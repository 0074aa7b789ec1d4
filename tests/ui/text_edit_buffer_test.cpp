#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/text.h"
#include "ui/text_edit_buffer.h"
#include "ui/text_format.h"
#include "ui_fixture.h"

namespace {

// U+1F600 as UTF-8; two UTF-16 units.
const std::string kSmile = "\xF0\x9F\x98\x80";

struct EditCase {
    const char* name;
    int maxLength;
    std::string start;      // the text before the edit (UTF-8)
    int anchor, caret;      // the selection before the edit
    std::function<void(UI_TextEditBuffer&)> edit;
    std::string text;       // the text after (UTF-8)
    int caretAfter, anchorAfter;
};

// Edits without a font (every advance 0): the text, caret and anchor only.
TEST(UITextEditBuffer, EditsFollowTheTable)
{
    const EditCase cases[] = {
        {"control character changes nothing", 0, "abc", 1, 2, [](auto& b) { b.InsertChar(u'\t'); }, "abc", 2, 1},
        {"typing replaces the selection", 0, "abcd", 1, 3, [](auto& b) { b.InsertChar(u'x'); }, "axd", 2, 2},
        {"full selection replaced at maxLength", 5, "abcde", 0, 5, [](auto& b) { b.InsertChar(u'x'); }, "x", 1, 1},
        {"no room at maxLength", 5, "abcde", 2, 2, [](auto& b) { b.InsertChar(u'x'); }, "abcde", 2, 2},
        {"only what fits is inserted", 5, "abc", 3, 3, [](auto& b) { b.InsertText("xyz"); }, "abcxy", 5, 5},
        {"insert at the caret", 0, "ab", 1, 1, [](auto& b) { b.InsertText("XY"); }, "aXYb", 3, 3},
        {"SetText keeps maxLength units", 4, "", 0, 0, [](auto& b) { b.SetText("abcdefg"); }, "abcd", 4, 4},
        {"delete a range either way", 0, "abcdef", 0, 0, [](auto& b) { b.DeleteRange(4, 1); }, "aef", 1, 1},
        {"delete past the end stops at it", 0, "abc", 0, 0, [](auto& b) { b.DeleteRange(1, 10); }, "a", 1, 1},
        {"select all", 0, "abc", 1, 1, [](auto& b) { b.SelectAll(); }, "abc", 3, 0},
        {"right collapses a selection", 0, "abcd", 3, 1, [](auto& b) { b.MoveRight(false); }, "abcd", 3, 3},
        {"left collapses a selection", 0, "abcd", 3, 1, [](auto& b) { b.MoveLeft(false); }, "abcd", 1, 1},
        {"shift+left extends", 0, "abcd", 2, 2, [](auto& b) { b.MoveLeft(true); }, "abcd", 1, 2},
        // Surrogate pairs stay whole.
        {"delete inside a pair takes the pair", 0, "a" + kSmile + "b", 0, 0,
         [](auto& b) { b.DeleteRange(1, 2); }, "ab", 1, 1},
        {"backspace after a pair takes the pair", 0, "a" + kSmile, 3, 3,
         [](auto& b) { b.DeleteRange(2, 3); }, "a", 1, 1},
        {"maxLength never keeps half a pair", 2, "", 0, 0, [](auto& b) { b.SetText("a" + kSmile); }, "a", 1, 1},
        {"a partial insert never ends in a pair", 3, "ab", 2, 2, [](auto& b) { b.InsertText(kSmile); }, "ab", 2, 2},
        {"a pair's first unit needs room for both", 3, "ab", 2, 2, [](auto& b) { b.InsertChar(char16_t(0xD83D)); },
         "ab", 2, 2},
        {"a lone second unit is refused", 0, "ab", 1, 1, [](auto& b) { b.InsertChar(char16_t(0xDE00)); }, "ab", 1,
         1},
        {"typed pair arrives whole", 0, "ab", 1, 1,
         [](auto& b) {
             b.InsertChar(char16_t(0xD83D));
             b.InsertChar(char16_t(0xDE00));
         },
         "a" + kSmile + "b", 3, 3},
        {"right steps over a pair", 0, "a" + kSmile, 1, 1, [](auto& b) { b.MoveRight(false); },
         "a" + kSmile, 3, 3},
        {"shift+left steps over a pair", 0, kSmile + "b", 2, 2, [](auto& b) { b.MoveLeft(true); },
         kSmile + "b", 0, 2},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        UI_TextEditBuffer b;
        b.font = 7; // no font table: nothing resolves
        b.maxLength = 0;
        b.SetText(c.start);
        b.maxLength = c.maxLength;
        b.anchor = c.anchor;
        b.caret = c.caret;
        c.edit(b);
        EXPECT_EQ(b.GetText(), c.text);
        EXPECT_EQ(b.caret, c.caretAfter);
        EXPECT_EQ(b.anchor, c.anchorAfter);
        EXPECT_EQ(b.advances.size(), b.text.size());
    }
}

TEST(UITextEditBuffer, MovesStopAtTheEnds)
{
    UI_TextEditBuffer b;
    b.SetText("ab");
    EXPECT_FALSE(b.MoveRight(false));
    EXPECT_FALSE(b.MoveRight(true));
    b.caret = b.anchor = 0;
    EXPECT_FALSE(b.MoveLeft(false));
    EXPECT_FALSE(b.MoveLeft(true));
    EXPECT_TRUE(b.MoveRight(false));
    EXPECT_EQ(b.GetSelectedText(), "");
    EXPECT_TRUE(b.MoveRight(true));
    b.anchor = 0;
    EXPECT_EQ(b.GetSelectedText(), "ab");
}

class UITextEditBufferFont : public UIFonts {
protected:
    void SetUp() override
    {
        UIFonts::SetUp();
        table().LoadFont(0, kDejaVuMono, LRV_Vec2f(1, 1), false);
        b.textSize = LRV_Vec2f(16, 16);
    }
    UI_TextEditBuffer b;
};

TEST_F(UITextEditBufferFont, AdvancesComeFromTheFont)
{
    b.SetText("iiMM");
    ASSERT_EQ(b.advances.size(), 4u);
    // A monospaced face at half the base size: every unit the same width.
    EXPECT_GT(b.advances[0], 5.0f);
    EXPECT_LT(b.advances[0], 16.0f);
    EXPECT_FLOAT_EQ(b.advances[0], b.advances[3]);
    EXPECT_FLOAT_EQ(b.Width(0, 4), 4 * b.advances[0]);

    b.textSize = LRV_Vec2f(0, 0);
    b.ComputeAdvances();
    EXPECT_EQ(b.Width(0, 4), 0.0f);
}

TEST_F(UITextEditBufferFont, WithoutAFontEveryAdvanceIsZero)
{
    UIFonts::ResetFonts(); // no slot loaded at all
    b.SetText("abc");
    EXPECT_EQ(b.advances, (std::vector<float>{0, 0, 0}));
}

TEST_F(UITextEditBufferFont, TheWindowFollowsTheCaret)
{
    b.SetText("x");
    const float w = b.advances[0];
    b.windowWidth = 10.5f * w; // ten units and a half: no ties in the sums
    b.SetText("0123456789abcdefghij"); // 20 units, twice the window
    // The end is visible after SetText: the last ten units.
    EXPECT_EQ(b.windowEnd, 20);
    EXPECT_EQ(b.windowStart, 10);

    // Typing from empty: the window fills forward, then scrolls so that the
    // caret sits about in the middle whenever it would pass the right edge.
    b.Clear();
    EXPECT_EQ(b.windowStart, 0);
    for (char16_t c : std::u16string(u"abcdefghijkl")) {
        b.InsertChar(c);
        EXPECT_LE(b.caret, b.windowEnd);
        EXPECT_GE(b.caret, b.windowStart);
    }
    EXPECT_EQ(b.caret, 12);
    EXPECT_EQ(b.windowEnd, 12);
    // The eleventh unit scrolled: five units (half the window) left of it.
    EXPECT_EQ(b.windowStart, 6);

    // Home fills forward from 0; End fills backward from the length.
    b.FillForward(0);
    EXPECT_EQ(b.windowStart, 0);
    EXPECT_EQ(b.windowEnd, 10);
    b.FillBackward(12);
    EXPECT_EQ(b.windowStart, 2);
    EXPECT_EQ(b.windowEnd, 12);

    // Moving left past the window start fills forward from the caret.
    b.caret = b.anchor = 2;
    b.MoveLeft(false);
    EXPECT_EQ(b.windowStart, 1);
    // Deleting in front of the window scrolls to the deletion.
    b.windowStart = 5;
    b.windowEnd = 12;
    b.DeleteRange(0, 1);
    EXPECT_EQ(b.caret, 0);
    EXPECT_EQ(b.windowStart, 0);
}

struct FormatCase {
    const char* word;
    const char* value; // what comes in
    const char* shown; // after inFormat
    const char* typed; // what is typed
    const char* committed; // after outFormat (the typed text when it has none)
};

TEST(UITextFormat, FormatsFollowTheTable)
{
    const FormatCase cases[] = {
        {"%", "0.25", "25", "30", "0.300000"},
        {"%", "0.125", "13", "-5", "-0.050000"},
        {"ie3", "0.0125", "13", "250", "0.250000"},
        {"ie3", "-0.0125", "-13", "1", "0.001000"},
        {"i", "2.5", "3", "7.9", "7.9"},
        {"i", "-2.5", "-2", "x", "x"},
        {"f.1", "2", "2.0", "3.14159", "3.14159"},
        {"f.2", "3.14159", "3.14", "1", "1"},
        {"f.3", "-1", "-1.000", "1", "1"},
        // Not a number: unchanged both ways.
        {"%", "abc", "abc", "many", "many"},
        {"ie3", "", "", "", ""},
        // Values beyond the int range are clamped, never converted raw.
        {"%", "1e30", "2147483647", "1e6", "10000.000000"},
        {"%", "-1e30", "-2147483648", "0", "0.000000"},
        {"ie3", "3e9", "2147483647", "0", "0.000000"},
        {"i", "-9e18", "-2147483648", "0", "0"},
        {"i", "1e999", "2147483647", "0", "0"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.value);
        const UI_TextFormat f = UI_FindTextFormat(c.word);
        ASSERT_NE(f.in, nullptr);
        EXPECT_EQ(f.in(c.value), c.shown);
        EXPECT_EQ(f.out ? f.out(c.typed) : std::string(c.typed), c.committed);
    }
    const UI_TextFormat none = UI_FindTextFormat("f.4");
    EXPECT_EQ(none.in, nullptr);
    EXPECT_EQ(none.out, nullptr);
}

} // namespace

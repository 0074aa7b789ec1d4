/*
 * Turns a hotkey script into a lookup table and checks what the table answers. A parsed document
 * hands one of its groups to Load, which maps packed 32-bit keys to command lines. Find then
 * searches that map by key code, modifiers and whether the press is a repeat.
 */
#include "base/hotkey_table.h"
#include "base/tree_document.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Keys are written code | modifiers << 16 | repeat << 24.
constexpr uint32_t Key(int code, int modifiers = 0, int repeat = 0)
{
    // A code must stay below 65536, or it would spill into the modifier bits.
    return uint32_t(code) | uint32_t(modifiers) << 16 | uint32_t(repeat) << 24;
}

const char* const kHotkeys = R"(
// console line first, keys second
global : {
    'x' : ( ctrl shift z )
    'y' : F1
    'z' : ( CTRL Repeat S )
    'undo' : ( CTRL Z repeat )
    'redo' : < ALT 'y' >
    'digit' : '1'
    'caps' : ( CMD CAPS )
    'last key wins' : ( alt F2 F3 )
    'unknown' : ( CTRL nosuchkey )
    '' : B
    'no keys'
    'first' : Q
    'second' : q
    'chain' : W : E
    "pal mac | full" : [ SHIFT TAB ]
    'nested' : ( CTRL ( D ) )
}
other : { 'o' : O }
)";

} // namespace

TEST(HotkeyTable, KeyNamesAndCodes)
{
    EXPECT_STREQ(OS_KeyNames[0], "");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_TAB], "TAB");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_A], "A");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_Z], "Z");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_0], "0");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_NUMPAD9], "NUMPAD9");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_DIVIDE], "DIVIDE");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_F12], "F12");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_TILDE], "TILDE");
    EXPECT_STREQ(OS_KeyNames[OS_KEY_END], "END");
    EXPECT_EQ(OS_KEY_Z, 32);
    EXPECT_EQ(OS_KEY_F1, 59);
    EXPECT_EQ(OS_KEY_END, 88);
    // Five separate bits, 2 + 4 + 8 + 16 + 32 = 0x3E, so a combination fits in one byte of the
    // key.
    EXPECT_EQ(OS_MOD_CTRL | OS_MOD_ALT | OS_MOD_SHIFT | OS_MOD_CMD | OS_MOD_CAPS, 0x3E);
    EXPECT_EQ(FindKeyName("pageDown"), OS_KEY_PAGEDOWN);
    EXPECT_EQ(FindKeyName("F"), OS_KEY_F);
    EXPECT_EQ(FindKeyName("F1x"), -1);
    EXPECT_EQ(FindKeyName(""), 0);
    for (int i = 1; i < OS_KEY_COUNT; ++i)
        EXPECT_EQ(FindKeyName(OS_KeyNames[i]), i) << "names must be unique: " << OS_KeyNames[i];
}

TEST(HotkeyTable, LoadCases)
{
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse(kHotkeys));
    LRV_HotkeyTable table;
    // O is bound in the other group alone, so this key would turn up if Load kept old entries or
    // read beyond its group.
    table.bindings[Key(OS_KEY_O)] = "stale";
    table.Load(doc.Root().FindChild("GLOBAL"));

    // The first key is spelled out to pin the layout: CTRL with SHIFT is 0x0A from bit 16 up, and
    // Z is 32, or 0x20.
    const std::pair<uint32_t, const char*> expected[] = {
        {0x000A0020, "x"},
        {Key(OS_KEY_F1), "y"},
        {Key(OS_KEY_S, OS_MOD_CTRL), "z"}, // "Repeat" is not "repeat"
        {Key(OS_KEY_Z, OS_MOD_CTRL, 1), "undo"},
        {Key(OS_KEY_Y, OS_MOD_ALT), "redo"},
        {Key(OS_KEY_1), "digit"},
        {Key(OS_KEY_CAPS), "caps"}, // CMD and CAPS are keys here, not modifiers
        {Key(OS_KEY_F3, OS_MOD_ALT), "last key wins"},
        {Key(OS_KEY_Q), "second"},
        {Key(OS_KEY_W), "chain"},
        {Key(OS_KEY_TAB, OS_MOD_SHIFT), "pal mac | full"},
    };
    for (const auto& [key, line] : expected) {
        // operator[] would insert a missing key and so upset the size check below.
        auto it = table.bindings.find(key);
        if (it == table.bindings.end())
            ADD_FAILURE() << "no binding for " << line;
        else
            EXPECT_EQ(it->second, line);
    }
    // Nothing else: unknown keys, empty lines, entries without keys, nested
    // lists and the stale entry are gone.
    EXPECT_EQ(table.bindings.size(), std::size(expected));

    // A group that is not found still empties the table filled above.
    table.Load(doc.Root().FindChild("missing"));
    EXPECT_TRUE(table.bindings.empty());
}

TEST(HotkeyTable, FindHonoursTheRepeatFlag)
{
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse("keys : { 'plain' : ( CTRL Z ) 'held' : ( CTRL Y repeat ) 'both' : X 'both-r' : ( X repeat ) }"));
    LRV_HotkeyTable table;
    table.Load(doc.Root().FindChild("keys"));

    EXPECT_EQ(table.Find(OS_KEY_Z, OS_MOD_CTRL, false), "plain");
    EXPECT_EQ(table.Find(OS_KEY_Z, OS_MOD_CTRL, true), ""); // no auto-repeat
    // A first press also reaches an entry marked repeat, while a held key does not reach an
    // unmarked one.
    EXPECT_EQ(table.Find(OS_KEY_Y, OS_MOD_CTRL, false), "held");
    EXPECT_EQ(table.Find(OS_KEY_Y, OS_MOD_CTRL, true), "held");
    // With both entries present, the repeat flag picks between them, so the unmarked one wins on a
    // first press.
    EXPECT_EQ(table.Find(OS_KEY_X, 0, false), "both");
    EXPECT_EQ(table.Find(OS_KEY_X, 0, true), "both-r");
    EXPECT_EQ(table.Find(OS_KEY_Z, 0, false), "");
    // Modifiers must match exactly; an extra SHIFT does not fall back to the CTRL entry.
    EXPECT_EQ(table.Find(OS_KEY_Z, OS_MOD_CTRL | OS_MOD_SHIFT, false), "");
}

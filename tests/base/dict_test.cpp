/*
 * Covers string dictionaries: plain and typed lookup, merging, and filling them from a parsed tree
 * document. The getters return false and leave the output alone when a key is missing or its text
 * does not parse, so callers can set a default first. ToDict and ToPairs both add to what the
 * target holds, but a dictionary keeps one value per key while the pair list keeps repeats.
 */
#include "base/dict.h"
#include "base/tree_document.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Dict, ValueLookupReportsNearMissesButNeverUsesThem)
{
    const LRV_Dict d = {{"size", "40"}};
    ::testing::internal::CaptureStdout();
    const std::string& v = GetDictValue(d, "Size");
    // The lookup is case-sensitive. A key that differs just in case prints the name asked for and
    // still yields an empty string; "other" below resembles no key, so nothing is printed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Size\n");
    EXPECT_EQ(v, "");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GetDictValue(d, "size"), "40");
    EXPECT_EQ(GetDictValue(d, "other"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    std::string out = "kept";
    EXPECT_FALSE(TryGetDictValue(d, "Size", &out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(TryGetDictValue(d, "size", &out));
    EXPECT_EQ(out, "40");
}

TEST(Dict, TypedGettersWriteOnlyOnSuccess)
{
    // The entry with the empty key holds a valid number on purpose: if that key could match, i
    // would become 5.
    const LRV_Dict d = {
        {"i", "-12"},   {"f", "0.25"},    {"bad", "abc"},  {"col", "300 20 10"}, {"v3", "2"},
        {"v3bad", "1 2"}, {"v4one", "0.5"}, {"v4two", "1 2"}, {"v4", "1 2 3 4"},   {"", "5"},
        {"empty", ""},
    };

    int i = 7;
    EXPECT_TRUE(GetDictInt(d, "i", &i));
    EXPECT_EQ(i, -12);
    EXPECT_FALSE(GetDictInt(d, "bad", &i));
    EXPECT_FALSE(GetDictInt(d, "missing", &i));
    EXPECT_FALSE(GetDictInt(d, "", &i)); // an empty key never matches
    EXPECT_FALSE(GetDictInt(d, "empty", &i));
    // One check covers the four failures above, as none of them may touch i.
    EXPECT_EQ(i, -12);

    float f = 1.0f;
    EXPECT_TRUE(GetDictFloat(d, "f", &f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    EXPECT_FALSE(GetDictFloat(d, "bad", &f));
    EXPECT_FLOAT_EQ(f, 0.25f);

    LRV_RGBA8 c(1, 1, 1, 1);
    EXPECT_TRUE(GetDictColor(d, "col", &c));
    // 300 is clamped to 255, and alpha goes from 1 to 255 because the text has three numbers.
    EXPECT_EQ(c, LRV_RGBA8(255, 20, 10, 255));
    EXPECT_FALSE(GetDictColor(d, "empty", &c));

    LRV_Vec3f v(9, 9, 9);
    EXPECT_TRUE(GetDictVec3(d, "v3", &v));
    // One number fills the three parts. Two numbers are refused as ambiguous in length, and the
    // vector keeps its 2s.
    EXPECT_EQ(v, LRV_Vec3f(2, 2, 2));
    EXPECT_FALSE(GetDictVec3(d, "v3bad", &v));
    EXPECT_EQ(v, LRV_Vec3f(2, 2, 2));

    float v4[4] = {9, 9, 9, 9};
    EXPECT_TRUE(GetDictVec4(d, "v4one", v4));
    for (float x : v4)
        EXPECT_FLOAT_EQ(x, 0.5f);
    // Four parts take either one number or four; two are refused and the earlier 0.5 stays.
    EXPECT_FALSE(GetDictVec4(d, "v4two", v4));
    EXPECT_FALSE(GetDictVec4(d, "empty", v4));
    EXPECT_FLOAT_EQ(v4[0], 0.5f);
    EXPECT_TRUE(GetDictVec4(d, "v4", v4));
    EXPECT_FLOAT_EQ(v4[0], 1.0f);
    EXPECT_FLOAT_EQ(v4[3], 4.0f);
}

TEST(Dict, MergeOverwritesAndKeeps)
{
    LRV_Dict dst = {{"a", "1"}, {"b", "2"}};
    // The merged-in side wins for "b", "a" is left alone and "c" is added.
    MergeDict(&dst, {{"b", "20"}, {"c", "30"}});
    EXPECT_EQ(dst, (LRV_Dict{{"a", "1"}, {"b", "20"}, {"c", "30"}}));
}

TEST(Dict, FromTreeDocumentEntries)
{
    // In the C++ source "\\t" is a backslash and a t; the parser is what turns it into a tab. In
    // "c = d : e" the value of c is d, and e does not reach the dictionary.
    const char* text = "a : b\n"
                       "c = d : e\n"
                       "f\n"
                       "'Quoted key' : \"x\\ty\"\n"
                       "a : 'later wins'\n"
                       "nested : { inner : '1' }\n";
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse(text));
    // Filled beforehand to show that ToDict does not clear its target.
    LRV_Dict d = {{"kept", "yes"}};
    doc.Root().ToDict(&d);
    EXPECT_EQ(d, (LRV_Dict{{"kept", "yes"},
                           {"a", "later wins"},
                           {"c", "d"},
                           {"f", ""},
                           {"Quoted key", "x\ty"},
                           {"nested", ""}}));

    // A section's list, as the settings readers use it.
    LRV_Dict section;
    doc.Root().FindChild("nested").ToDict(&section);
    EXPECT_EQ(section, (LRV_Dict{{"inner", "1"}}));

    LRV_Dict none;
    // A default-built node and a failed FindChild both add nothing, so calls can be chained
    // without testing the node.
    LRV_TreeNode().ToDict(&none);
    doc.Root().FindChild("missing").ToDict(&none);
    EXPECT_TRUE(none.empty());
}

TEST(Dict, SettingsBlockPairsKeepOrderAndRepeats)
{
    // A settings-file block: values written quoted come back whole, a name as
    // written; entries stay in order and a repeated key gives a second pair.
    const char* text = "block : {\n"
                       "  key = 'abc'\n"
                       "  name : value\n"
                       "  text = \"a\\tb\"\n"
                       "  list : { inner : 'x' }\n"
                       "  alone\n"
                       "  key : 'again'\n"
                       "}\n";
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse(text));
    std::vector<std::pair<std::string, std::string>> pairs = {{"kept", "yes"}};
    doc.Root().FindChild("block").ToPairs(&pairs);
    // "key" appears twice, with "abc" and then "again", where a dictionary would keep just the
    // last. An entry holding a list, like one without a value, gives an empty string, and "inner"
    // is not lifted to this level.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"kept", "yes"}, {"key", "abc"}, {"name", "value"}, {"text", "a\tb"},
        {"list", ""},    {"alone", ""},  {"key", "again"},
    };
    EXPECT_EQ(pairs, expected);

    std::vector<std::pair<std::string, std::string>> none;
    // A missing block reads as an empty one.
    doc.Root().FindChild("missing").ToPairs(&none);
    EXPECT_TRUE(none.empty());
}

} // namespace

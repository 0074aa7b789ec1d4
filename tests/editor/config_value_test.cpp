/*
 * Reads values from a small parsed tree and checks that the config getters write their target only
 * on success, so a caller's default survives a missing key, an empty value or text that is no
 * integer.
 */
#include "editor/config_value.h"

#include "base/tree_document.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigValue, IntegersReadOnlyWhenTheValueIsOne)
{
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse("a : '12' b : '-0x10' c : ' 7 px' d : 'x' e : '' f : '2.5' g : '- 3'"));
    const LRV_TreeNode root = doc.Root();
    struct Case {
        const char* key;
        bool ok;
        int value;
    };
    for (const Case& c : {Case{"a", true, 12}, Case{"b", true, -16}, Case{"c", true, 7}, Case{"d", false, 99},
                          Case{"e", false, 99}, Case{"f", false, 99}, Case{"g", true, -3}, Case{"missing", false, 99}}) {
        // No key holds 99, so finding it afterwards proves nothing was written. Trailing text is
        // tolerated, as ' 7 px' gives 7, but a fraction such as '2.5' is refused.
        int v = 99;
        EXPECT_EQ(GetConfigInt(root.FindChild(c.key), &v), c.ok) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    std::string s = "kept";
    EXPECT_FALSE(GetConfigString(root.FindChild("e"), &s));
    EXPECT_EQ(s, "kept");
    EXPECT_TRUE(GetConfigString(root.FindChild("c"), &s));
    EXPECT_EQ(s, " 7 px");
}

} // namespace

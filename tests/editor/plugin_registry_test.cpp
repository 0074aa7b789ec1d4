/*
 * Checks a registry that ties a key to a file extension, a description and a factory. Create finds
 * the entry for a name, runs its factory and returns an owning pointer with the registered strings
 * filled in; an unknown name gives null and an error line on stdout. The same entries supply the
 * text of a file dialog's filter.
 */
#include "editor/plugin.h"

#include <gtest/gtest.h>

namespace {

struct PluginA : QD_Plugin {};
struct PluginB : QD_Plugin {};

QD_PluginRegistry MakeRegistry()
{
    QD_PluginRegistry r;
    // Index 0 also has the extension vox, so a lookup that took the first match on either string
    // would return this entry for "vox" instead of the one at index 1.
    r.Add("slab", "vox", "Slab6", [] { return new PluginA; });
    r.Add("vox", "vox", "Quadrell", [] { return new PluginB; });
    r.Add("jpg", "jpg", "Jpeg", [] { return new PluginA; });
    r.Add("jpeg", "jpeg", "Jpeg", [] { return new PluginA; });
    return r;
}

TEST(PluginRegistry, KeysWinOverEarlierExtensions)
{
    QD_PluginRegistry r = MakeRegistry();
    auto vox = r.Create("vox");
    ASSERT_TRUE(vox);
    EXPECT_NE(dynamic_cast<PluginB*>(vox.get()), nullptr);
    EXPECT_EQ(vox->description, "Quadrell");

    auto slab = r.Create("slab");
    ASSERT_TRUE(slab);
    EXPECT_EQ(slab->extension, "vox");
    EXPECT_EQ(slab->key, "slab");

    auto jpg = r.Create("jpg"), jpeg = r.Create("jpeg");
    ASSERT_TRUE(jpg && jpeg);
    EXPECT_EQ(jpg->extension, "jpg");
    EXPECT_EQ(jpeg->extension, "jpeg");
}

TEST(PluginRegistry, UnknownNamesAndExactKeys)
{
    QD_PluginRegistry r = MakeRegistry();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.Create("txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] failed to load plugin : txt\n");
    // The name is a file's extension: a line break in it cannot forge a line.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.Create("txt\n[Error] forged"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] failed to load plugin : txt\\n[Error] forged\n");
    EXPECT_EQ(r.IndexOfKey("VOX"), -1);
    EXPECT_EQ(r.IndexOfKey("vox"), 1);
    // Four entries have indexes 0 to 3, so 4 is just past the end.
    EXPECT_FALSE(r.CreateAt(4));
    EXPECT_FALSE(r.CreateAt(-1));
}

TEST(PluginRegistry, DialogFilterIsNulSeparatedPairs)
{
    QD_PluginRegistry r;
    r.Add("vox", "vox", "Quadrell", [] { return new PluginB; });
    r.Add("qb", "qb", "Qubicle Binary", [] { return new PluginA; });
    std::vector<char> out;
    r.BuildDialogFilter(out);
    // Label and pattern each end in their own NUL; one more after the last pair closes the list
    // with a double NUL.
    static const char kExpected[] = "Quadrell (*.vox)\0*.vox\0Qubicle Binary (*.qb)\0*.qb\0";
    const std::string expected(kExpected, sizeof kExpected); // the literal's own NUL is the last one
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

TEST(PluginRegistry, BaseOperationsReportMissingFormats)
{
    PluginA p;
    EXPECT_FALSE(p.ImportModel("x", "", nullptr));
    EXPECT_FALSE(p.ExportModel("x", "0", nullptr, nullptr));
    EXPECT_FALSE(p.ImportImage("x", "", nullptr));
    EXPECT_FALSE(p.ExportImage("x", "", nullptr));
}

} // namespace

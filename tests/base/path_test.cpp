/*
 * Checks the path helpers, which work on text alone and accept both slash and backslash as
 * separators. The first test covers the queries that return a part or a position, the second runs
 * the helpers that change a string in place through one table, and the last covers snapshot names.
 */
#include "base/path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(Path, QueriesOnPathText)
{
    // A dot counts only after the last separator, so a dotted folder name does not give the file
    // an extension.
    EXPECT_EQ(GetFileExtension("dir.ext/file"), "");
    EXPECT_EQ(GetFileExtension("a/b.VOX"), "VOX");
    EXPECT_EQ(GetFileExtension("a\\b.c\\d.tar.gz"), "gz");
    EXPECT_EQ(GetFileExtension("noext"), "");
    EXPECT_TRUE(HasFileExtension("a/b.VOX", "vox"));
    EXPECT_FALSE(HasFileExtension("a/b.VOX", "vo"));
    EXPECT_FALSE(HasFileExtension("dir.vox/file", "vox"));
    // A trailing dot with nothing after it does not match an empty extension.
    EXPECT_FALSE(HasFileExtension("file.", ""));

    EXPECT_EQ(GetFileTitle("a\\b\\c.tar.gz"), "c.tar");
    EXPECT_EQ(GetFileTitle("c:/x/scene.vox"), "scene");
    EXPECT_EQ(GetFileTitle("plain"), "plain");
    EXPECT_EQ(GetDirectoryPart("file"), "");
    EXPECT_EQ(GetDirectoryPart("a/b\\c.txt"), "a/b\\");

    EXPECT_EQ(FindFirstPathSeparator("ab\\c/d"), 2);
    EXPECT_EQ(FindFirstPathSeparator("abc"), -1);
    EXPECT_EQ(FindLastPathSeparator("a/b\\c"), 3);
    // The second argument limits how far right the search looks: the separators are at 1 and 3,
    // and a limit of 2 leaves only the first. A limit beyond the end acts like no limit.
    EXPECT_EQ(FindLastPathSeparator("a/b\\c", 2), 1);
    EXPECT_EQ(FindLastPathSeparator("a/b\\c", 99), 3);
    EXPECT_EQ(FindLastPathSeparator("a/b\\c", 0), -1);
    EXPECT_EQ(FindLastPathSeparator("", -1), -1);
}

TEST(Path, InPlaceEdits)
{
    using Edit = std::function<void(std::string&)>;
    struct Case {
        const char* name;
        Edit edit;
        const char* in;
        const char* out;
    };
    // The lambdas bind the extra argument, so helpers with one and two parameters fit the same
    // Edit type.
    const Edit appendPng = [](std::string& p) { AppendFileExtension(p, ".png"); };
    const Edit appendPngNoDot = [](std::string& p) { AppendFileExtension(p, "png"); };
    const Edit prependDir = [](std::string& p) { PrependDirectory(p, "dir"); };
    const Edit prependDirSep = [](std::string& p) { PrependDirectory(p, "dir\\"); };
    const Edit prependEmpty = [](std::string& p) { PrependDirectory(p, ""); };
    // ToParentDirectory goes above the folder that holds the file: "a/b/c.txt" gives "a/", not
    // "a/b/". Helpers that add a separator keep an existing one of either kind.
    const Case cases[] = {
        {"append .png", appendPng, "a/b", "a/b.png"},
        {"append png", appendPngNoDot, "a/b", "a/b.png"},
        {"append on folder", appendPngNoDot, "a/", "a/"},
        {"append on empty", appendPngNoDot, "", ""},
        {"append twice", appendPngNoDot, "ring.txt", "ring.txt.png"},
        {"separator", AppendPathSeparator, "a/b", "a/b/"},
        {"separator kept", AppendPathSeparator, "a\\", "a\\"},
        {"separator empty", AppendPathSeparator, "", ""},
        {"strip ext", StripFileExtension, "a/b.c/d.e", "a/b.c/d"},
        {"strip no ext", StripFileExtension, "a.b/c", "a.b/c"},
        {"title", ToFileTitle, "x/y/z.tar.gz", "z.tar"},
        {"file name", ToFileName, "x\\y/z.vox", "z.vox"},
        {"file name plain", ToFileName, "z.vox", "z.vox"},
        {"parent of file", ToParentDirectory, "a/b/c.txt", "a/"},
        {"parent of folder", ToParentDirectory, "a/b/", "a/"},
        {"parent of top folder", ToParentDirectory, "a/", ""},
        {"parent no separator", ToParentDirectory, "abc", ""},
        {"prepend", prependDir, "f.txt", "dir/f.txt"},
        {"prepend with separator", prependDirSep, "f.txt", "dir\\f.txt"},
        {"prepend empty dir", prependEmpty, "f.txt", "f.txt"},
        {"strip first", StripFirstPathComponent, "$/cache/b.vox", "cache/b.vox"},
        {"strip first none", StripFirstPathComponent, "b.vox", "b.vox"},
    };
    for (const Case& c : cases) {
        std::string p = c.in;
        c.edit(p);
        EXPECT_EQ(p, c.out) << c.name;
    }
}

// Fixed-width fields make the names sort by time as plain text for four-digit years. A longer year
// is written in full.
TEST(Path, SnapshotNamesPadEveryFieldButTheYear)
{
    EXPECT_EQ(FormatSnapshotFileName(2024, 1, 5, 9, 3, 7), "snap2024-01-05-09-03-07.png");
    EXPECT_EQ(FormatSnapshotFileName(2023, 12, 31, 0, 0, 0), "snap2023-12-31-00-00-00.png");
    EXPECT_EQ(FormatSnapshotFileName(10123, 10, 11, 23, 59, 59), "snap10123-10-11-23-59-59.png");
}

} // namespace

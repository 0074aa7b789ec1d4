/*
 * Exercises the file list by calling its handlers directly, with no drawing and no system window.
 * A path is split into base and root, where root holds the folders that appear as path rows; below
 * them come the subfolders, then the files, in rows of 20 points from the top. Row numbers
 * therefore shift with the depth of the current folder. Changes of root or attributes take effect
 * on the listing in OnBeforeDraw, so Show and Click call it before a test reads folders, files or
 * selected. Commands the list runs are collected in commands.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/command_text.h"
#include "platform/file_system.h"
#include "platform/temp_dir.h"
#include "ui/file_list.h"
#include "ui/window.h"

namespace {

// Holds the folders sub and zeta and the files alpha.vox and beta.vox; sub holds inner.vox. The
// row numbers in the tests follow from this.
const std::string kBrowse = std::string(QD_TEST_DATA_DIR) + "/browse";

// A file list as the root of a window without an operating-system window,
// laid out in 300 x 400 points; command lines are written down.
class UIFileList : public testing::Test {
protected:
    void SetUp() override
    {
        auto view = std::make_shared<UI_FileList>();
        // A plain pointer for the tests' convenience; the window's root keeps the view alive.
        list = view.get();
        list->minSize = LRV_Vec2f(300, 400);
        window.SetRoot(view);
        window.onRunCommand = [this](const std::string& line) {
            commands.push_back(line);
            return true;
        };
    }
    // The layout pass has to run before the first Click, because Row measures from the top of
    // list->frame.
    void Show(const LRV_Dict& attributes)
    {
        list->SetAttributes(attributes);
        list->OnBeforeDraw();
        window.LayoutRoot();
    }
    // Row i's centre, in window points.
    LRV_Vec2f Row(int i) const { return LRV_Vec2f(50, list->frame.y1 - 20.0f * float(i) - 10); }
    void Click(int row)
    {
        OS_MouseState m;
        // Press and current position are equal, so this counts as a click and not as a drag.
        m.position = m.pressPosition = Row(row);
        ASSERT_TRUE(list->OnLeftDown(m));
        ASSERT_TRUE(list->OnLeftUp(m));
        list->OnBeforeDraw();
    }

    UI_OrvWindow window;
    UI_FileList* list = nullptr;
    std::vector<std::string> commands;
};

TEST_F(UIFileList, SetRootSplitsBaseAndRoot)
{
    struct Case {
        std::string path, base, root;
        // The positions of the slashes in root, with -1 in front, so component i lies between
        // entries i and i + 1. For "data/" that is {-1, 4}, and component 0 is characters 0 to 3.
        std::vector<int> separators;
    };
    // The last folder goes to root and what precedes it to base. Backslashes become slashes, root
    // gets a closing slash, and a leading "$/" stands for the executable's directory.
    const Case cases[] = {
        {"/home/u/data", "/home/u/", "data/", {-1, 4}},
        {"C:\\work\\pal\\", "C:/work/", "pal/", {-1, 3}},
        {"$/palette", GetExecutableDirectory(), "palette/", {-1, 7}},
        {"data", "", "data/", {-1, 4}},
        {"/", "", "", {-1}},
        {"", "", "", {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        list->SetRoot(c.path);
        EXPECT_EQ(list->base, c.base);
        EXPECT_EQ(list->root, c.root);
        EXPECT_EQ(list->separators, c.separators);
        EXPECT_TRUE(list->dirty);
    }
}

TEST_F(UIFileList, ListsBrowsesAndSelects)
{
    Show(LRV_Dict{{"root", kBrowse}, {"ext", "vox"}, {"onSelect", "open"}});
    EXPECT_EQ(list->PathRowCount(), 1);
    EXPECT_EQ(list->PathComponent(0), "browse");
    EXPECT_EQ(list->folders, (std::vector<std::string>{"sub", "zeta"}));
    EXPECT_EQ(list->files, (std::vector<std::string>{"alpha", "beta"}));
    // The height is five rows of 20: one path row, two folders and two files.
    EXPECT_EQ(list->contentSize, LRV_Vec2f(8 * 8.5f, 5 * 20.0f));

    Click(0); // the only path row: nothing
    EXPECT_EQ(list->root, "browse/");
    // Rows 0 to 2 are browse, sub and zeta, so alpha is row 3 but index 0 in files.
    Click(3); // alpha
    EXPECT_EQ(list->selected, 0);
    const std::string alpha = list->base + "browse/alpha.vox";
    EXPECT_EQ(commands, (std::vector<std::string>{"open " + QuoteAsLongBlock(alpha)}));
    Click(3); // again: nothing without "reselect"
    EXPECT_EQ(commands.size(), 1u);
    list->SetAttributes(LRV_Dict{{"reselect", "1"}});
    Click(3);
    EXPECT_EQ(commands.size(), 2u);

    Click(1); // into sub
    EXPECT_EQ(list->root, "browse/sub/");
    EXPECT_EQ(list->PathRowCount(), 2);
    EXPECT_EQ(list->files, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(list->selected, -1); // the selection was made in another folder
    Click(1); // the current folder's row: back up
    EXPECT_EQ(list->root, "browse/");
    EXPECT_EQ(list->selected, 0); // the selection comes back with its folder

    Click(9); // below the last row: the selection goes, no command
    EXPECT_EQ(list->selected, -1);
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(UIFileList, ClickingAnEarlierPathRowCutsTheRoot)
{
    TempDir dir;
    dir.MakeDir("top/a/b");
    Show(LRV_Dict{{"root", dir.path + "top"}});
    Click(1); // a
    // Inside a, the path takes rows 0 and 1, so b has moved to row 2.
    Click(2); // b
    EXPECT_EQ(list->root, "top/a/b/");
    Click(0);
    EXPECT_EQ(list->root, "top/");
    // The separators are cut along with root; stale entries would point past the end of "top/".
    EXPECT_EQ(list->separators, (std::vector<int>{-1, 3}));
}

TEST_F(UIFileList, SelectedMarksAFileOnlyInItsFolder)
{
    Show(LRV_Dict{{"root", kBrowse}, {"ext", "vox"}});
    // The path needs base, which is filled in once Show has set the root.
    list->SetAttributes(LRV_Dict{{"selected", list->base + "browse/beta.vox"}});
    EXPECT_EQ(list->selected, 1);
    list->SetAttributes(LRV_Dict{{"selected", list->base + "browse/sub/inner.vox"}});
    // The index refers to the current listing and is -1 here, while the name is remembered until
    // its folder is opened.
    EXPECT_EQ(list->selected, -1);
    EXPECT_EQ(list->selectedName, "inner");
    Click(1); // into sub: now it shows
    EXPECT_EQ(list->selected, 0);
    // A new extension clears the selection.
    list->SetAttributes(LRV_Dict{{"ext", "txt"}});
    EXPECT_EQ(list->selected, -1);
    EXPECT_EQ(list->selectedName, "");
}

TEST_F(UIFileList, FileNamesNeverSplitOrEndTheCommandLine)
{
    TempDir dir;
    dir.MakeDir("odd");
    // Names with a bar, or with brackets and dashes that could be taken for the start or end of a
    // quoted block.
    const std::string names[] = {"a|quit", "b]--] x", "c]]", "d [--[ e"};
    for (const std::string& n : names)
        dir.Write("odd/" + n + ".vox", "x");
    Show(LRV_Dict{{"root", dir.path + "odd"}, {"ext", "vox"}, {"onSelect", "open"}});
    // An assertion, because the loop below indexes four files.
    ASSERT_EQ(list->files.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // One path row and no subfolders, so file i sits in row 1 + i.
        Click(1 + i);
        ASSERT_EQ(commands.size(), size_t(i + 1));
        std::vector<std::pair<std::string, std::string>> pairs;
        ParseCommandText(&pairs, commands.back().c_str(), "");
        ASSERT_EQ(pairs.size(), 1u) << commands.back();
        EXPECT_EQ(pairs[0].first, "open");
        // The parser returns the argument still quoted, so it is compared with the quoted path.
        // The name comes from list->files, which makes the test independent of the sort order.
        EXPECT_EQ(pairs[0].second, QuoteAsLongBlock(dir.path + "odd/" + list->files[size_t(i)] + ".vox"));
    }
}

TEST_F(UIFileList, AVanishedFolderGivesWayToItsParent)
{
    TempDir dir;
    dir.MakeDir("top/gone");
    Show(LRV_Dict{{"root", dir.path + "top"}});
    Click(1);
    EXPECT_EQ(list->root, "top/gone/");
    std::filesystem::remove(dir.path + "top/gone");
    // Activating the window asks for a new look at the disk, and OnBeforeDraw carries it out.
    list->OnWindowActivated();
    list->OnBeforeDraw();
    EXPECT_EQ(list->root, "top/");
    EXPECT_EQ(list->separators, (std::vector<int>{-1, 3}));
    // With the root itself gone nothing is listed.
    std::filesystem::remove(dir.path + "top");
    list->SetAttributes(LRV_Dict{{"update", ""}});
    list->OnBeforeDraw();
    EXPECT_EQ(list->root, "");
    EXPECT_EQ(list->RowCount(), 0);
}

TEST_F(UIFileList, ADraggedPressGoesToTheParentAndDroppedFoldersBecomeTheRoot)
{
    Show(LRV_Dict{{"root", kBrowse}, {"ext", "vox"}, {"onSelect", "open"}});
    OS_MouseState m;
    m.position = m.pressPosition = Row(3);
    ASSERT_TRUE(list->OnLeftDown(m));
    m.position = Row(3) + LRV_Vec2f(0, 3);
    EXPECT_TRUE(list->OnLeftDrag(m)); // under 4 points: still a click
    m.position = Row(3) + LRV_Vec2f(0, 4);
    // At 4 points the list gives up the press: it answers false, clears pressed, and the release
    // that follows runs no command.
    EXPECT_FALSE(list->OnLeftDrag(m));
    EXPECT_FALSE(list->pressed);
    EXPECT_FALSE(list->OnLeftUp(m));
    EXPECT_TRUE(commands.empty());

    UI_FileEvent notAFolder(kBrowse + "/alpha.vox");
    list->OnEvent(&notAFolder);
    // A dropped file is consumed too, but leaves the root alone.
    EXPECT_FALSE(notAFolder.unhandled);
    EXPECT_EQ(list->root, "browse/");
    UI_FileEvent folder(kBrowse + "/sub");
    list->OnEvent(&folder);
    EXPECT_FALSE(folder.unhandled);
    // The dropped path is split afresh, so browse moves into base and is no longer a path row.
    EXPECT_EQ(list->root, "sub/");
    EXPECT_EQ(list->base, kBrowse + "/");
}

} // namespace

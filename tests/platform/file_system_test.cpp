/*
 * Checks the helpers that test, move, list and describe files and folders, and those that load
 * shared libraries, by running them on real entries and comparing results with what is then on
 * disk. Where files are needed, a test fills its own TempDir, so names such as "file.vox" cannot
 * clash between tests. Steps inside a test often build on each other: a refused move must leave
 * its source for a later one, and an output list or library handle is reused to show that old
 * contents do not survive.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/move_file.h"
#include "platform/dynamic_library.h"
#include "platform/file_system.h"
#include "read_only_folder.h"
#include "temp_dir.h"

// A path is at most one of the two: a folder is not a file, and a missing or empty path is
// neither. A folder may be given with or without its trailing slash.
TEST(FileSystem, FileAndFolderTests)
{
    TempDir t;
    ASSERT_FALSE(t.path.empty());
    std::string file = t.Write("a.txt", "x");
    std::string folder = t.MakeDir("sub");
    struct Case {
        std::string path;
        bool file, folder;
    } cases[] = {
        {file, true, false},
        {folder, false, true},
        {folder + "/", false, true},
        {t.path + "missing", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(DirectoryExists(c.path), c.folder) << c.path;
    }
    // The backslash is a separator too.
    std::string backslashed = t.path + "sub\\..\\a.txt";
    // Read with both separators, the path enters "sub", steps back out and reaches "a.txt". Taken
    // literally, Linux would look for one entry whose name contains the backslashes, and find
    // none.
    EXPECT_TRUE(FileExists(backslashed));
}

TEST(FileSystem, RenameNeverReplacesTheTarget)
{
    TempDir t;
    std::string a = t.Write("backup.vox", "older");
    std::string b = t.Write("backup-unsaved.vox", "newer");
    // The return value alone would not prove that nothing was lost, so both contents are read
    // back.
    EXPECT_FALSE(RenameFile(a, b));
    EXPECT_EQ(t.Read("backup.vox"), "older");
    EXPECT_EQ(t.Read("backup-unsaved.vox"), "newer");

    EXPECT_FALSE(RenameFile(t.path + "missing.vox", t.path + "other.vox"));
    EXPECT_FALSE(FileExists(t.path + "other.vox"));

    // This works only because the refused move above left b in place; here the target name is
    // free.
    ASSERT_TRUE(RenameFile(b, t.path + "moved.vox"));
    EXPECT_FALSE(FileExists(b));
    EXPECT_EQ(t.Read("moved.vox"), "newer");

    // Folders move too, and refuse an existing target the same way.
    t.MakeDir("d1");
    t.MakeDir("d2");
    // An empty target folder is the case to guard: POSIX rename() would silently replace it.
    EXPECT_FALSE(RenameFile(t.path + "d1", t.path + "d2"));
    EXPECT_TRUE(RenameFile(t.path + "d1", t.path + "d3"));
    EXPECT_TRUE(DirectoryExists(t.path + "d3"));
}

// The move RenameFile falls back to on file systems without the no-replace
// rename: files and folders alike, never over an existing entry.
TEST(FileSystem, MoveWithoutTheNoReplaceRename)
{
    // All rows share one tree and run in order. The refused moves come first, while their sources
    // must still exist; the last two rows take "file.vox" and "folder" away. Moving "folder" to
    // "folder/inner/x" would put it inside itself, so it must fail as well.
    TempDir t;
    t.Write("file.vox", "data");
    t.MakeDir("folder/inner");
    t.Write("folder/inner/a.txt", "a");
    t.Write("taken.vox", "taken");
    t.MakeDir("empty");
    t.MakeDir("full/x");
    struct Case {
        const char* from;
        const char* to;
        bool moves;
    } cases[] = {
        {"file.vox", "taken.vox", false}, {"file.vox", "empty", false},   {"folder", "empty", false},
        {"folder", "full", false},        {"folder", "taken.vox", false}, {"missing", "new", false},
        {"folder", "folder/inner/x", false},
        {"file.vox", "moved.vox", true},  {"folder", "moved", true},
    };
    for (const Case& c : cases) {
        // Whatever a move prints is captured and dropped. Each capture has to end before the next
        // row starts one, as googletest allows only one at a time.
        testing::internal::CaptureStdout();
        EXPECT_EQ(MoveWithoutReplacing(t.path + c.from, t.path + c.to), c.moves) << c.from << " -> " << c.to;
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(t.Read("moved.vox"), "data");
    EXPECT_EQ(t.Read("moved/inner/a.txt"), "a");
    EXPECT_EQ(t.Read("taken.vox"), "taken");
    EXPECT_TRUE(DirectoryExists(t.path + "empty"));
    EXPECT_TRUE(DirectoryExists(t.path + "full/x"));
    EXPECT_FALSE(DirectoryExists(t.path + "folder"));
    EXPECT_FALSE(FileExists(t.path + "file.vox"));
    EXPECT_FALSE(DirectoryExists(t.path + "new"));
}

TEST(FileSystem, ExecutableDirectoryIsTheProgramsFolder)
{
    char buf[PATH_MAX + 1] = {};
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    ASSERT_GT(n, 0);
    // readlink() adds no terminating zero, so the length it returned sets the end of the string.
    std::string exe(buf, size_t(n));
    std::string dir = GetExecutableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // The slash is kept: "/a/b/prog" has its last one at index 4, and the first 5 characters are
    // "/a/b/".
    EXPECT_EQ(dir, exe.substr(0, exe.find_last_of('/') + 1));
    EXPECT_TRUE(FileExists(exe));
}

// Extensions match in either case, so "c.VOX" is listed, while the file "vox" has no extension and
// the folder "x.vox" is not a file. Order is by character code: "Zeta" comes before "alpha".
TEST(FileSystem, ListingsAreSortedAndFiltered)
{
    TempDir t;
    t.Write("b.vox", "");
    t.Write("A.vox", "");
    t.Write("c.VOX", "");
    t.Write("d.txt", "");
    t.Write("vox", "");
    t.MakeDir("x.vox");
    t.MakeDir("Zeta");
    t.MakeDir("alpha");
    symlink((t.path + "alpha").c_str(), (t.path + "link").c_str());

    // The old entry must vanish, since a listing replaces the contents of the list and does not
    // append.
    std::vector<std::string> out = {"stale"};
    GetContentsOfDirectoryAtPath(t.path, "vox", out);
    EXPECT_EQ(out, (std::vector<std::string>{"A.vox", "b.vox", "c.VOX"}));

    // The folder needs no trailing separator; "*" lists every file.
    GetContentsOfDirectoryAtPath(t.path.substr(0, t.path.size() - 1), "*", out);
    EXPECT_EQ(out, (std::vector<std::string>{"A.vox", "b.vox", "c.VOX", "d.txt", "vox"}));

    GetSubdirectoriesAtPath(t.path, out);
    // A link to a folder counts as a folder and appears under its own name.
    EXPECT_EQ(out, (std::vector<std::string>{"Zeta", "alpha", "link", "x.vox"}));

    // A missing folder gives an empty list, also when the list held names before, and prints
    // nothing to stdout.
    testing::internal::CaptureStdout();
    GetContentsOfDirectoryAtPath(t.path + "missing/", "vox", out);
    EXPECT_TRUE(out.empty());
    GetSubdirectoriesAtPath(t.path + "missing/", out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

using AnswerFn = int (*)();
using AddFn = int (*)(int, int);

TEST(DynamicLibrary, LoadsLooksUpAndFrees)
{
    OS_LibraryHandle h = nullptr;
    ASSERT_TRUE(LoadDynamicLibrary(h, QD_TEST_PLUGIN_PATH));
    ASSERT_NE(h, nullptr);
    // The lookup gives an untyped address, so the function type named in the cast must match the
    // plugin's function.
    auto answer = reinterpret_cast<AnswerFn>(GetDynamicLibrarySymbol(h, "qd_test_plugin_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    auto add = reinterpret_cast<AddFn>(GetDynamicLibrarySymbol(h, "qd_test_plugin_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(GetDynamicLibrarySymbol(h, "denoise"), nullptr);

    // Loading again replaces the handle held.
    ASSERT_TRUE(LoadDynamicLibrary(h, QD_TEST_PLUGIN_PATH));
    // The symbol is looked up afresh, because addresses obtained through the earlier handle should
    // not outlive it.
    EXPECT_NE(GetDynamicLibrarySymbol(h, "qd_test_plugin_answer"), nullptr);

    FreeDynamicLibrary(h);
    EXPECT_EQ(h, nullptr);
    FreeDynamicLibrary(h); // nothing for a null handle
    EXPECT_EQ(GetDynamicLibrarySymbol(h, "qd_test_plugin_answer"), nullptr);
}

TEST(DynamicLibrary, FailuresLeaveNoHandle)
{
    TempDir t;
    std::string notALibrary = t.Write("fake.so", "not a shared library");
    const char* paths[] = {"", nullptr, "/no/such/library.so", notALibrary.c_str()};
    for (const char* p : paths) {
        OS_LibraryHandle h = nullptr;
        // Starting from a loaded library shows that a failed load also gives up the handle held
        // before, and does not keep it.
        ASSERT_TRUE(LoadDynamicLibrary(h, QD_TEST_PLUGIN_PATH));
        EXPECT_FALSE(LoadDynamicLibrary(h, p)) << (p ? p : "(null)");
        EXPECT_EQ(h, nullptr);
    }
}

// Paths are shown as the user knows them: the folders behind links, the
// name as it is, folders that are not there yet as written.
TEST(FileSystem, ShownPathFollowsTheLinksOfItsFolders)
{
    TempDir t;
    // The temporary folder may itself lie behind a link, so expected paths start from its resolved
    // form while the inputs use t.path.
    const std::string real = std::filesystem::canonical(t.path).string() + "/";
    t.MakeDir("data/export");
    std::filesystem::create_symlink(real + "data/export", real + "export");
    // "a.obj" is never created, so this link dangles; its name must be shown all the same.
    std::filesystem::create_symlink(real + "data/export/a.obj", real + "data/export/link.obj");
    const struct {
        std::string path, shown;
    } rows[] = {
        {t.path + "export/", real + "data/export/"},
        {t.path + "export/a.obj", real + "data/export/a.obj"},
        {t.path + "export/link.obj", real + "data/export/link.obj"}, // the name itself is kept
        {t.path + "export/gone/b.qb", real + "data/export/gone/b.qb"},
        {t.path + "data/../export/c.qb", real + "data/export/c.qb"},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ShownPath(r.path), r.shown) << r.path;
    // A relative path is taken from the working folder.
    const std::string here = std::filesystem::canonical(std::filesystem::current_path()).string();
    EXPECT_EQ(ShownPath("x.vox"), here + "/x.vox");
}

TEST(FileSystem, FolderWriteProblemSaysWhyNoFileCanBeMade)
{
    TempDir t;
    t.MakeDir("ok");
    t.Write("file", "x");
    // An empty text means that files can be made there.
    EXPECT_EQ(FolderWriteProblem(t.path + "ok/"), "");
    EXPECT_EQ(FolderWriteProblem(t.path + "gone/"), "does not exist");
    EXPECT_EQ(FolderWriteProblem(t.path + "gone/deeper/"), "does not exist");
    EXPECT_EQ(FolderWriteProblem(t.path + "file/"), "does not exist"); // a file is no folder to enter
    EXPECT_EQ(FolderWriteProblem(t.path + "file"), "is not a folder");
    // A folder that refuses new entries (its bits, or for root a read-only
    // mount), and one whose file system makes no files at all.
    t.MakeDir("closed");
    {
        // The folder refuses entries only while this object lives; the check after the block
        // expects it to be writable again.
        ReadOnlyFolder closed(t.path + "closed");
        if (closed.Ok())
            EXPECT_EQ(FolderWriteProblem(t.path + "closed/"),
                      geteuid() == 0 ? "cannot be written to (Read-only file system)"
                                     : "cannot be written to (Permission denied)");
    }
    EXPECT_EQ(FolderWriteProblem(t.path + "closed/"), "");
    // Only for root, as other users are already stopped by the permissions of /proc.
    if (geteuid() == 0)
        EXPECT_EQ(FolderWriteProblem("/proc/"), "cannot be written to (No such file or directory)");
    EXPECT_TRUE(std::filesystem::is_empty(t.path + "closed")); // nothing is left of the look
}

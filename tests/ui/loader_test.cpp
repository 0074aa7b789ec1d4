/*
 * Feeds layout, style and dictionary text to the loader and checks the view tree, the merged
 * attributes and the error lines it prints. Layouts are written to a scratch directory first,
 * because includes are resolved through real paths, while most styles come straight from strings
 * and must be loaded before the layout that uses them. Errors go to stdout, so tests capture it
 * around a load; a failing part is left out and the rest of the tree is still built. The
 * translation table is shared by the whole process, so the fixture fills it before each test and
 * empties it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture_widgets.h"
#include "test_files.h"
#include "ui/loader.h"
#include "ui/locale.h"

namespace {

class UILoader : public testing::Test {
protected:
    void SetUp() override
    {
        dir = TestTempPath("ui_", "dir/");
        // A run that stopped before TearDown may have left files here, and a stale one could
        // satisfy an include that is meant to be missing.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        RegisterFixtureWidgets(loader, &log);
        // The "never" entries belong to texts that must stay untranslated even though the table
        // has them; "Blank" has an empty translation, which must not replace the original.
        UI_LocaleTable::Get().table = {{"Open", "Ouvrir"}, {"^x41", "never"}, {"Q", "never"}, {"Blank", ""}};
    }
    void TearDown() override
    {
        UI_LocaleTable::Get().table.clear();
        std::filesystem::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir + name;
        // Names may contain a folder, such as "parts/row.ui", so the parent directories are made
        // first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileBytes(path, text);
        return path;
    }
    std::shared_ptr<UI_View> Load(const std::string& name, const std::string& text)
    {
        return loader.LoadFile(nullptr, Write(name, text));
    }

    // Ends with a slash, since paths are formed by plain concatenation with a file name.
    std::string dir;
    // Handed to the fixture widgets by address. Declared before the loader, it is destroyed after
    // it.
    std::vector<std::string> log;
    UI_Loader loader;
};

} // namespace

TEST_F(UILoader, StylesMergeInElementOrderAfterTheTypeStyle)
{
    // A style can build on another: s3 is stored already merged, with the colour of s1 and its own
    // radius. A bare name such as "plain" still makes an entry, an empty one.
    loader.LoadStylesText("label : ( textColor : '1 1 1'  border : '2' )\n"
                          "s1 : ( textColor : '255 0 0' )\n"
                          "s2 : ( textColor : '0 0 255' )\n"
                          "s3 : s1 : ( radius : '4' )\n"
                          "plain\n");
    ASSERT_EQ(loader.styles.size(), 5u);
    EXPECT_TRUE(loader.styles["plain"].empty());
    EXPECT_EQ(loader.styles["s3"], (LRV_Dict{{"textColor", "255 0 0"}, {"radius", "4"}}));

    // Later sources override earlier ones: the type style first, then the named styles from left
    // to right, then the element's own block. So "s1 : s2" ends blue, "s2 : s1" ends red, and an
    // undefined style changes nothing.
    auto root = Load("a.ui", "group : {\n"
                             "  label : s1 : s2 : ( id : a )\n"
                             "  label : s2 : s1 : ( id : b )\n"
                             "  label : s1 : s2 : ( id : c  textColor : '0 255 0' )\n"
                             "  label : undefined : ( id : d )\n"
                             "}\n");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 4u);
    auto color = [&](int i) { return root->children[size_t(i)]->attributes["textColor"]; };
    EXPECT_EQ(color(0), "0 0 255");
    EXPECT_EQ(color(1), "255 0 0");
    EXPECT_EQ(color(2), "0 255 0");
    EXPECT_EQ(color(3), "1 1 1"); // the type style applies to every label
    EXPECT_EQ(root->children[3]->attributes["border"], "2");
}

TEST_F(UILoader, AStyleNamedAgainCountsWhereItIsNamedLast)
{
    loader.LoadStylesText("s1 : ( textColor : '255 0 0'  radius : '1' )\n"
                          "s2 : ( textColor : '0 0 255' )\n"
                          "s3 : s1 : s2 : s1 : s1\n");
    EXPECT_EQ(loader.styles["s3"], (LRV_Dict{{"textColor", "255 0 0"}, {"radius", "1"}}));
    // Inline blocks merge at their place in the chain too. In the third case the block sets green
    // and radius 7, the s1 after it puts back red and radius 1, and s2 then makes the colour blue
    // but has no radius to change. In the fifth case the block comes last, so its 7 stays.
    struct Case {
        const char* names;
        const char* color;
        const char* radius;
    } cases[] = {
        {"s1 : s2 : s1", "255 0 0", "1"},
        {"s2 : s1 : s2", "0 0 255", "1"},
        {"s1 : ( textColor : '0 255 0'  radius : '7' ) : s1 : s2 : s2", "0 0 255", "1"},
        {"s2 : s1 : ( radius : '7' ) : s2 : ( textColor : '9 9 9' ) : s1 : s1 : s1", "255 0 0", "1"},
        {"s1 : s1 : s1 : ( radius : '7' )", "255 0 0", "7"},
        {"s3 : s2 : s3", "255 0 0", "1"},
    };
    for (const Case& c : cases) {
        auto root = Load("a.ui", std::string("label : ") + c.names);
        ASSERT_TRUE(root) << c.names;
        EXPECT_EQ(root->attributes["textColor"], c.color) << c.names;
        EXPECT_EQ(root->attributes["radius"], c.radius) << c.names;
    }
}

TEST_F(UILoader, OneLoadBuildsAtMostTheViewCap)
{
    // A file of 10,000 views included from one file 10 times: the cap stops
    // the load with one error line, and a load after it starts afresh.
    std::string many = "group : {";
    for (int i = 0; i < 10000; ++i)
        many += " label";
    Write("many.ui", many + " }");
    std::string top = "group : {";
    for (int i = 0; i < 10; ++i)
        top += " ui : 'many.ui'";
    // GoogleTest allows one stdout capture at a time, so each must be collected before the next
    // begins.
    testing::internal::CaptureStdout();
    auto root = Load("top.ui", top + " }");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(root);
    int count = 0;
    for (UI_View* v : UI_ViewRange(root.get())) {
        (void)v;
        ++count;
    }
    EXPECT_EQ(count, UI_Loader::kMaxViewCount);
    // The line names the file being built when the cap was hit, the included one rather than
    // top.ui.
    const std::string line = "[Error] ui: more than " + std::to_string(UI_Loader::kMaxViewCount) +
                             " views, the rest are not built: " + dir + "many.ui\n";
    EXPECT_NE(out.find(line), std::string::npos) << out.substr(0, 400);
    // First and last match coincide when there is exactly one; they would also coincide with none,
    // which the check above rules out.
    EXPECT_EQ(out.find("[Error]"), out.rfind("[Error]")); // one line

    testing::internal::CaptureStdout();
    // If the view count carried over from the capped load, these labels would be refused.
    auto again = Load("small.ui", "group : { label label }");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->children.size(), 2u);
}

TEST_F(UILoader, ClassReplacesTheTypeWordAndSubclassGoesToTheFactory)
{
    loader.LoadStylesText("box : ( bgColor : '9 9 9' )\n");
    std::string seenSubclass;
    // The second member is called with the new view and the subclass word. It holds seenSubclass
    // by reference, so this registration is usable only while the test body runs.
    loader.RegisterWidgetType("rec", UI_WidgetType{UI_CreateObject<RecordingView>,
                                                   [&](UI_View* v, const std::string& s) {
                                                       seenSubclass = s;
                                                       EXPECT_TRUE(v->attributes.empty()); // before SetAttributes
                                                   }});
    auto root = Load("a.ui", "box : ( class : rec  subclass : fancy  id : x )");
    ASSERT_TRUE(root);
    EXPECT_NE(dynamic_cast<RecordingView*>(root.get()), nullptr);
    EXPECT_EQ(seenSubclass, "fancy");
    EXPECT_EQ(root->attributes["bgColor"], "9 9 9"); // "box" still counted as a style
    EXPECT_EQ(root->name, "x");
}

TEST_F(UILoader, UnknownTypeIsReportedAndItsSubtreeSkipped)
{
    testing::internal::CaptureStdout();
    // The loader returns a single root: the second top-level label does not become a child of the
    // group.
    const std::string path = Write("a.ui", "group : { mystery : ( id : m ) : { label }  label : ( id : kept ) }\n"
                                           "label : ( id : second )\n");
    auto root = loader.LoadFile(nullptr, path);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->name, "kept");
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the output begins with the line.
    EXPECT_EQ(out.rfind("[Error] UI : view type is not registered : mystery : " + path + "\n", 0), 0u) << out;
    EXPECT_NE(out.find("mystery"), out.rfind("mystery")) << "the entry is printed after the line: " << out;
}

TEST_F(UILoader, IncludesResolveRelativeToTheIncludingFile)
{
    // "cell.ui" exists only under parts/, so looking it up beside main.ui would fail. The include
    // key is written in both cases here, and both work.
    Write("parts/row.ui", "group : ( id : row ) : { UI : 'cell.ui' }");
    Write("parts/cell.ui", "label : ( id : cell )");
    auto root = Load("main.ui", "group : ( id : main ) : { ui : 'parts/row.ui' }");
    ASSERT_TRUE(root);
    UI_View* cell = UI_View::FindView(root.get(), "cell", &UI_View::classInfo);
    ASSERT_NE(cell, nullptr);
    // The included root takes the place of the include entry, with no extra view between it and
    // the including group.
    EXPECT_EQ(cell->parent->name, "row");
}

TEST_F(UILoader, MissingIncludeNamesTheIncludingFile)
{
    testing::internal::CaptureStdout();
    // The label after the include shows that a failed include does not end the parsing of its
    // siblings.
    const std::string path = Write("main.ui", "group : { ui : 'gone.ui'  label : ( id : after ) }");
    auto root = loader.LoadFile(nullptr, path);
    // The missing file with its reason, then the file that includes it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Error] cannot read " + dir + "gone.ui: No such file or directory\n[Error] failed to load ui: " + path +
                  "\n");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->name, "after");
}

// A layout including itself, directly or in a cycle, used to recurse until
// the stack ran out; each include that closes a cycle is now refused.
TEST_F(UILoader, IncludeCyclesAreRefused)
{
    testing::internal::CaptureStdout();
    // Two includes of itself are refused separately, hence two identical error lines, and the
    // group is still returned without children.
    const std::string self = Write("self.ui", "group : ( id : self ) : { ui : 'self.ui'  ui : 'self.ui' }");
    auto root = loader.LoadFile(nullptr, self);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->children.empty());
    EXPECT_EQ(out, "[Error] failed to load ui: " + self + "\n[Error] failed to load ui: " + self + "\n");

    // Here a loads b, and b's include of a closes the cycle. The error therefore names b, the file
    // holding the refused include, and b stays in the tree as a leaf.
    const std::string a = Write("a.ui", "group : ( id : a ) : { ui : 'b.ui' }");
    const std::string b = Write("b.ui", "group : ( id : b ) : { ui : 'a.ui' }");
    testing::internal::CaptureStdout();
    root = loader.LoadFile(nullptr, a);
    out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->name, "b");
    EXPECT_TRUE(root->children[0]->children.empty());
    EXPECT_EQ(out, "[Error] failed to load ui: " + b + "\n");
}

TEST_F(UILoader, IncludeDepthAndCountAreCapped)
{
    // A chain of distinct files deeper than the cap.
    const int files = UI_Loader::kMaxIncludeDepth + 4;
    for (int i = 0; i < files; ++i)
        Write(std::string("d").append(std::to_string(i)).append(".ui"),
              "group : ( id : d" + std::to_string(i) + " ) : { ui : 'd" + std::to_string(i + 1) + ".ui' }");
    testing::internal::CaptureStdout();
    auto root = loader.LoadFile(nullptr, dir + "d0.ui");
    // Ends the capture and drops the text; only the depth matters for this chain.
    testing::internal::GetCapturedStdout();
    // Counts the views that have a child, which equals the number of nested includes: d0 is opened
    // directly and does not count as one.
    int depth = 0;
    for (UI_View* v = root.get(); v && !v->children.empty(); v = v->children[0].get())
        ++depth;
    EXPECT_EQ(depth, UI_Loader::kMaxIncludeDepth);

    // A file including one leaf many times: at most the count cap of them load.
    Write("leaf.ui", "label");
    std::string many = "group : {";
    // Repeating a leaf is no cycle and stays shallow, so only the count cap can stop it. The ten
    // extra includes go past that cap.
    for (int i = 0; i < UI_Loader::kMaxIncludeCount + 10; ++i)
        many += " ui : 'leaf.ui'";
    testing::internal::CaptureStdout();
    root = Load("many.ui", many + " }");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->children.size(), size_t(UI_Loader::kMaxIncludeCount));
    EXPECT_NE(out.find("failed to load ui"), std::string::npos);
}

TEST_F(UILoader, TextAttributesAreLocalizedAndFontWordsBecomeSlots)
{
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
    };
    // "text", "text2" and "hint" are translated, "label" is not. A text with no entry or an empty
    // translation keeps its wording. Font words turn into slot numbers, with 0 for an unknown or
    // empty word.
    const Case cases[] = {
        {"text", "Open", "Ouvrir"}, {"text2", "Open", "Ouvrir"}, {"hint", "Open", "Ouvrir"},
        {"label", "Open", "Open"},  {"text", "^x41", "^x41"},    {"text", "Q", "Q"},
        {"text", "Blank", "Blank"}, {"text", "Other", "Other"},  {"textFont", "MONO", "1"},
        {"textFont", "user2", "7"}, {"textFont", "serif", "0"},  {"textFont", "", "0"},
    };
    for (const Case& c : cases) {
        LRV_Dict d{{c.key, c.value}};
        UI_Loader::LocalizeTextAttributes(d);
        EXPECT_EQ(d[c.key], c.expected) << c.key << " " << c.value;
    }
}

TEST_F(UILoader, UnreadableOrEmptyFiles)
{
    // A missing file and one holding only spaces both give a null view.
    EXPECT_FALSE(loader.LoadFile(nullptr, dir + "nothing.ui"));
    EXPECT_FALSE(Load("empty.ui", "   "));
    loader.LoadStylesText("s : ( a : b )");
    // A style file that cannot be read still empties the styles loaded before it, so "s" is gone.
    loader.LoadStyles(dir + "nothing.sty");
    EXPECT_TRUE(loader.styles.empty());
}

TEST_F(UILoader, LocaleTableKeepsOnlyCompletePairs)
{
    UI_LocaleTable& t = UI_LocaleTable::Get();
    // The fixture's entries are removed because the whole table is compared below.
    t.table.clear();
    // Of the two lines for "Save" the later value remains. An empty value, an empty key and a word
    // on its own leave no entry.
    const std::string path = Write("dict.txt", "Save : Sichern\nSave = Speichern\nEmpty : ''\n'' : x\nlone\n");
    t.Load(path);
    EXPECT_EQ(t.table, (std::unordered_map<std::string, std::string>{{"Save", "Speichern"}}));
    // Unlike the styles, the table keeps its contents when the file is missing.
    t.Load(dir + "missing.txt");
    EXPECT_EQ(t.table.size(), 1u);
}

// Start-up pieces of the application: the start-up lines and the first
// scene, the backup kept at start-up, "locale.txt", the main window's
// handlers and view attributes by name.

#include "editor/app.h"
#include "editor/console_table.h"
#include "editor/load_locale.h"
#include "editor/main_window.h"
#include "editor/startup.h"
#include "editor/view_attribute.h"

#include "base/file_path.h"
#include "base/lexer.h"
#include "base/scratch_dir.h"
#include "editor_fixture.h"
#include "fake_commands.h"
#include "test_files.h"
#include "ui/button.h"
#include "ui/font.h"
#include "ui/loader.h"
#include "ui/locale.h"
#include "ui/text_field.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Every start-up keyword as a command that writes down its argument text.
std::vector<std::string> g_lines;

// The position of a keyword is also its recorder's template argument, so the two stay paired
// whatever the order; a start-up line with a keyword missing here would have no recorder to write
// it down.
constexpr const char* kStartupKeywords[] = {"index", "set", "xs_load", "ibl", "ui", "size", "new", "pal", "full"};

// NewCommand is given a type and no keyword, so the keyword has to be part of the type:
// Recorder<5> is the one that writes "size".
template <int Tag>
class Recorder : public QD_CMD {
public:
    bool ParseArgs(const char* args) override
    {
        // The text is kept unparsed and accepted whatever it holds, so the tests can compare
        // exactly what the start-up script passed on.
        text = args;
        return true;
    }
    bool Execute() override
    {
        // The space is added only before an argument: "size" with "40" gives "size 40", while
        // "new" without one stays "new".
        g_lines.push_back(std::string(kStartupKeywords[Tag]) + (text.empty() ? "" : " " + text));
        return true;
    }
    std::string text;
};

// The fold over the comma operator expands to one Register call per tag, from the first keyword to
// the last.
template <int... Tags>
void RegisterRecorders(QD_Env& env, std::integer_sequence<int, Tags...>)
{
    (env.m_generalCommands.Register(kStartupKeywords[Tags], NewCommand<Recorder<Tags>>, 2), ...);
}

// An undoable command that loads nothing but says whether it "opened".
template <bool Opens>
class FakeLoad : public QD_CMD {
public:
    // Being undoable makes it a command that could leave an undo step, which gives the tests'
    // check for an empty history its meaning.
    bool IsUndoable() const override { return true; }
    bool Execute() override
    {
        g_lines.push_back(Opens ? "opened" : "not opened");
        // The result decides what start-up does next: true ends it with the scene open, false
        // sends it on to the fallback lines.
        return Opens;
    }
};

// The long block a path came as, read back as the argument reader reads it.
std::string ReadLongBlock(const std::string& text)
{
    // The long-block flag makes the lexer take the bracketed text as one token, whatever stands
    // inside it. Comparing the text read back leaves the tests free of the exact bracket form
    // chosen for a path.
    LRV_Lexer lexer(text.c_str(), LRV_LEX_LONG_BLOCKS);
    LRV_Token token;
    std::string out;
    if (lexer.NextToken(&token))
        token.GetText(&out);
    return out;
}

// Each test sets the services or files it needs, calls Run, and then looks at g_lines, where the
// recorders and the fake loads write in the order they ran.
class StartupTest : public EditorTest {
protected:
    // A program folder of its own: tests that run at the same time never
    // see each other's backup files.
    StartupTest()
    {
        // root is a member, so its folder already exists when this body runs. The globals must be
        // replaced before the cache folder is made, as its path is built from them.
        g_editorGlobals = QD_EditorGlobals(root.Path().string());
        // g_lines is a global that outlives a test, so lines left by an earlier one would upset
        // the counts.
        g_lines.clear();
        RegisterRecorders(*env, std::make_integer_sequence<int, std::size(kStartupKeywords)>());
        fs::create_directories(g_editorGlobals.m_rootFolder + "cache");
    }

    void Run(std::vector<std::string> args)
    {
        // The program's name takes the place of argv[0]. It has to go in before the pointers are
        // collected: inserting moves the strings, and pointers taken earlier would no longer hold.
        args.insert(args.begin(), "quadrell");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        RunStartupScript(*env, int(argv.size()), argv.data(), services);
    }

    ScratchDir root;
    QD_AppServices services;
};

TEST_F(StartupTest, NoArgumentRunsTheFixedLinesThenTheFallback)
{
    // Marked as modified first, so the last check shows that start-up clears the mark and not
    // merely that nothing had set it.
    env->m_history.MarkModified();
    Run({});
    // Five fixed lines (index, set, xs_load, ibl, ui) and four of the fallback (size, new, pal,
    // full) make nine.
    ASSERT_EQ(g_lines.size(), 9u);
    EXPECT_EQ(g_lines[0], "index 79");
    EXPECT_EQ(g_lines[1], "set pt_image 960 800");
    // "xs_load " is 8 characters long with its space; what follows is the path as a long block,
    // which is read back before it is compared.
    EXPECT_EQ(g_lines[2].substr(0, 8), "xs_load ");
    EXPECT_EQ(ReadLongBlock(g_lines[2].substr(8)), g_editorGlobals.m_xsShaderFolder + "sphere.txt");
    EXPECT_EQ(g_lines[3], "ibl [[HDR_041_Path_Env.hdr]]");
    EXPECT_EQ(g_lines[4], "ui scale 1.000000");
    EXPECT_EQ(std::vector<std::string>(g_lines.begin() + 5, g_lines.end()),
              (std::vector<std::string>{"size 40", "new", "pal mac", "full"}));
    EXPECT_TRUE(env->m_history.undo.empty());
    EXPECT_FALSE(env->m_history.IsModified());
}

TEST_F(StartupTest, AnOpenedSceneSkipsTheFallbackAndLeavesNoHistory)
{
    std::string asked;
    services.makeLoadProject = [&asked](const std::string& path) {
        asked = path;
        return std::make_shared<FakeLoad<true>>();
    };
    // The name holds closing brackets and a bar, which would matter to a command line; it must
    // reach makeLoadProject unchanged.
    Run({"a]]b|c.vox"});
    EXPECT_EQ(asked, "a]]b|c.vox"); // the argument as given, never parsed
    // As the last line written, "opened" also shows that none of the fallback lines ran after it.
    EXPECT_EQ(g_lines.back(), "opened");
    EXPECT_TRUE(env->m_history.undo.empty());
}

TEST_F(StartupTest, ASceneThatDoesNotOpenFallsBack)
{
    services.makeLoadProject = [](const std::string&) { return std::make_shared<FakeLoad<false>>(); };
    Run({"absent.vox"});
    // Guards the next check, where end() - 5 would point before the start of a shorter list.
    ASSERT_GE(g_lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(g_lines.end() - 5, g_lines.end()),
              (std::vector<std::string>{"not opened", "size 40", "new", "pal mac", "full"}));
}

TEST_F(StartupTest, AShaderFolderWithBracketsAndBarsStaysOneArgument)
{
    // The part after the bar reads like a command of its own, and "set" is a recorded keyword, so
    // a split at the bar would show up as an extra line.
    g_editorGlobals.m_xsShaderFolder = "/tmp/a]]b|set x 1/[-[c]-]/";
    Run({});
    ASSERT_EQ(g_lines.size(), 9u); // no extra line split off
    EXPECT_EQ(ReadLongBlock(g_lines[2].substr(8)), g_editorGlobals.m_xsShaderFolder + "sphere.txt");
}

TEST_F(StartupTest, TheUnsavedBackupIsOpenedWithoutAnArgument)
{
    const std::string cache = g_editorGlobals.m_rootFolder + "cache/";
    // The file has to be there before Run, which looks for it when no scene is named. Its text
    // serves to recognise it afterwards under the other name, "backup.vox".
    WriteFileBytes(cache + "backup-unsaved.vox", std::string("unsaved"));
    std::string asked;
    services.makeLoadProject = [&asked](const std::string& path) {
        asked = path;
        return std::make_shared<FakeLoad<true>>();
    };
    Run({});
    EXPECT_EQ(asked, cache + "backup.vox");
    EXPECT_EQ(ReadFileBytes(cache + "backup.vox"), "unsaved");
}

// ---- locale.txt ----

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// The tests write a small "locale.txt", load it, and look at the two global tables it fills: the
// fonts by slot and the texts by key.
class LocaleTest : public EditorTest {
protected:
    // Both tables are singletons that outlive the test; without this, fonts of one test would
    // still be there when another expects an empty table.
    ~LocaleTest() override
    {
        UI_FontTable::Get().Release();
        UI_LocaleTable::Get().table.clear();
    }
    void Load(const std::string& text)
    {
        const std::string path = TestTempPath("locale_", "locale.txt");
        WriteFileBytes(path, text);
        LoadLocale(path);
    }
    UI_FontTable& Fonts() { return UI_FontTable::Get(); }
};

TEST_F(LocaleTest, OnlyTheStandardFontServesEverySlot)
{
    Load("font_std : { path : '" + kFonts + "DejaVuSans.ttf' }");
    ASSERT_EQ(Fonts().fonts.size(), 8u);
    ASSERT_TRUE(Fonts().fonts[0].loaded);
    EXPECT_EQ(Fonts().fonts[0].scale, LRV_Vec2f(1, 1));
    // Slots 1 to 7 have no font of their own here and resolve to slot 0, the standard font.
    for (int slot = 1; slot < 8; ++slot)
        EXPECT_EQ(Fonts().ResolveFont(slot), 0) << slot;
    // ASCII and Latin-1 were rendered ahead.
    EXPECT_NE(Fonts().fonts[0].FindGlyph(u'~'), nullptr);
    EXPECT_NE(Fonts().fonts[0].FindGlyph(u'\u00e9'), nullptr);
}

TEST_F(LocaleTest, ScalesPathsBelowTheProgramFolderAndUserSlots)
{
    const std::string fontDir = g_editorGlobals.m_rootFolder + "config/font/";
    fs::create_directories(fontDir);
    fs::copy_file(kFonts + "DejaVuSansMono.ttf", fontDir + "mono.ttf", fs::copy_options::overwrite_existing);
    // "$" stands for the program folder, so the path finds the copy made above. One scale number
    // serves both axes ('1.5' gives 1.5, 1.5), two are taken as x and y ('2 0.5' gives 2, 0.5).
    // font_mono fills slot 1 and font_user1 slot 6.
    Load("font_mono : { path : '$/config/font/mono.ttf'  scale : '1.5' }\n"
         "font_user1 : { path : '" + kFonts + "DejaVuSans-Bold.ttf'  scale : '2 0.5' }\n");
    ASSERT_TRUE(Fonts().fonts[1].loaded);
    EXPECT_EQ(Fonts().fonts[1].scale, LRV_Vec2f(1.5f, 1.5f));
    EXPECT_TRUE(Fonts().fonts[1].zeroAsO);
    EXPECT_NE(Fonts().fonts[1].FindGlyph(u'a'), nullptr);
    EXPECT_EQ(Fonts().fonts[1].FindGlyph(u'\u00e9'), nullptr); // mono: ASCII only
    ASSERT_TRUE(Fonts().fonts[6].loaded);
    EXPECT_EQ(Fonts().fonts[6].scale, LRV_Vec2f(2.0f, 0.5f));
    // For the user slot 'A' is rendered ahead but 'B' is not, though the font file has both
    // letters.
    EXPECT_NE(Fonts().fonts[6].FindGlyph(u'A'), nullptr);
    EXPECT_EQ(Fonts().fonts[6].FindGlyph(u'B'), nullptr);
    EXPECT_FALSE(Fonts().fonts[0].loaded);
    // Without a standard font an empty slot has nothing to fall back on, which is reported as -1.
    EXPECT_EQ(Fonts().ResolveFont(3), -1);
    fs::remove_all(g_editorGlobals.m_rootFolder + "config");
}

TEST_F(LocaleTest, DictionaryPairsWithAnEmptyTextAreSkipped)
{
    const std::string dict = TestTempPath("locale_", "dict.txt");
    // 't_a' comes twice and the later text wins; 't_b' has an empty text, so its lookup gives null
    // and not an empty string.
    WriteFileBytes(dict, std::string("'t_a' : 'First'\n't_b' : ''\n't_a' : 'Second'\n"));
    Load("dict : '" + dict + "'");
    EXPECT_EQ(*UI_LocaleTable::Get().Find("t_a"), "Second");
    EXPECT_EQ(UI_LocaleTable::Get().Find("t_b"), nullptr);
}

TEST_F(LocaleTest, AMissingFileSaysSoAndLoadsNothing)
{
    const std::string path = TestTempPath("locale_", "absent.txt");
    testing::internal::CaptureStdout();
    LoadLocale(path);
    // The whole output is compared: the first line gives the system's reason, the second says
    // which load failed because of it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] cannot read " + path +
                                                          ": No such file or directory\n"
                                                          "[Error] failed to load locale file: " +
                                                          path + "\n");
    EXPECT_TRUE(Fonts().fonts.empty());
}

// ---- The main window ----

class MainWindowTest : public EditorTest {
protected:
    MainWindowTest()
    {
        g_editorGlobals.m_uiFolder = std::string(QD_TEST_DATA_DIR) + "/main_window/";
        // The last argument is the category that decides whether a widget's line, with its "/"
        // prefix, may run the command: 1 is refused and 2 is let through.
        env->m_generalCommands.Register("tcat1", NewCommand<FakePlain<1>>, 1);
        env->m_generalCommands.Register("tcat2", NewCommand<FakePlain<2>>, 2);
        // The counts are shared by the fake commands and outlive a test, so they start from zero
        // here.
        FakeCounts::runs = 0;
        FakeCounts::lastTag = 0;
    }

    void Build()
    {
        // "panel" is served by a plain UI_View, and the types must be registered before
        // CreateMainWindow loads the layout that uses them.
        RegisterWidgetTypes(*env, [](UI_Loader& loader) {
            loader.RegisterWidgetType("panel", UI_WidgetType{UI_CreateObject<UI_View>, {}});
        });
        CreateMainWindow(*env, services);
        ASSERT_TRUE(env->m_window);
        // Plain views lay out only themselves: place the children too.
        if (UI_View* root = env->m_window->GetRoot()) {
            // The drop positions in the tests, such as (50, 50) and (120, 80), are points in this
            // 200 by 100 area.
            root->Layout(LRV_Rect{0, 0, 200, 100});
            for (const std::shared_ptr<UI_View>& child : root->children)
                child->Layout(root->frame);
        }
    }
    // Searches the current window each time, since a second Build puts a new tree of views in
    // place.
    UI_View* View(const char* name) { return UI_View::FindView(env->m_window->GetRoot(), name, &UI_View::classInfo); }

    QD_AppServices services;
};

TEST_F(MainWindowTest, WidgetCommandsRunWithTheViewPrefix)
{
    Build();
    UI_OrvWindow& w = *env->m_window;
    EXPECT_EQ(w.content, env.get());
    EXPECT_FALSE(w.RunCommand("/tcat1"));
    EXPECT_EQ(FakeCounts::runs, 0);
    EXPECT_TRUE(w.RunCommand("/tcat2"));
    EXPECT_TRUE(w.RunCommand("tcat1"));
    // "/tcat2" and the unprefixed "tcat1" ran; the refused "/tcat1" was not counted.
    EXPECT_EQ(FakeCounts::runs, 2);
}

TEST_F(MainWindowTest, FilesDroppedOnTheSceneOpenTheImportMenu)
{
    Build();
    // The point lies on the scene view. The paths travel to the import menu through the clipboard,
    // as a list of FilePath in the order dropped.
    env->m_window->OnDropFiles({"/a/one.vox", "/a/two.vox"}, LRV_Vec2f(50, 50));
    std::vector<FilePath> files;
    ASSERT_TRUE(env->m_clipboard.Get(&files));
    EXPECT_EQ(files, (std::vector<FilePath>{FilePath("/a/one.vox"), FilePath("/a/two.vox")}));
    EXPECT_FALSE(View("popup_import")->hidden);
}

TEST_F(MainWindowTest, OnlyTheFirstFileDroppedOnThePaletteIsImported)
{
    std::vector<std::string> imported;
    services.makeImportPalette = [&imported](const std::string& path) {
        imported.push_back(path);
        return std::make_shared<FakePlain<3>>();
    };
    Build();
    env->m_window->OnDropFiles({"/p/a.png", "/p/b.png"}, LRV_Vec2f(120, 80));
    EXPECT_EQ(imported, std::vector<std::string>{"/p/a.png"});
    // The tag shows that the command was run, not just made.
    EXPECT_EQ(FakeCounts::lastTag, 3);
    // Elsewhere nothing happens.
    env->m_window->OnDropFiles({"/p/c.png"}, LRV_Vec2f(170, 80));
    EXPECT_EQ(imported.size(), 1u);
    EXPECT_TRUE(View("popup_import")->hidden);
}

TEST_F(MainWindowTest, TheCloseRequestIsTheQuitCommandsAnswer)
{
    Build();
    EXPECT_TRUE(env->m_window->OnCloseRequest()); // no quit command: nothing to ask
    // Set after Build and still effective: the window asks the services when the close request
    // comes, so each new maker changes the next answer.
    services.makeQuitProject = [] { return std::shared_ptr<LRV_Command>(std::make_shared<FakeRaw>()); };
    EXPECT_FALSE(env->m_window->OnCloseRequest()); // refused by the command filter
    services.makeQuitProject = [] { return std::make_shared<FakePlain<4>>(); };
    EXPECT_TRUE(env->m_window->OnCloseRequest());
    EXPECT_EQ(FakeCounts::lastTag, 4);
}

TEST_F(MainWindowTest, TheSceneViewTakesTheFocusWhenItsClassIsKnown)
{
    Build();
    EXPECT_EQ(env->m_window->defaultFocus, nullptr);
    // The class is read while the window is created, so the window has to be built again for it to
    // count.
    services.sceneViewClass = &UI_View::classInfo;
    Build();
    EXPECT_EQ(env->m_window->defaultFocus, View("scene"));
    EXPECT_EQ(env->m_window->keyFocus, View("scene"));
}

TEST_F(MainWindowTest, AMissingLayoutLeavesAWindowWithoutViews)
{
    g_editorGlobals.m_uiFolder = TestTempPath("ui_", "absent/");
    services.sceneViewClass = &UI_View::classInfo;
    Build();
    // The window itself is still made, so code that looks for views must cope with a null root, as
    // SetViewAttribute does by returning false.
    EXPECT_EQ(env->m_window->GetRoot(), nullptr);
    EXPECT_EQ(env->m_window->defaultFocus, nullptr);
    EXPECT_FALSE(SetViewAttribute(*env, "scene", "hidden", "1"));
}

TEST_F(MainWindowTest, ViewAttributesByName)
{
    Build();
    EXPECT_TRUE(SetViewAttribute(*env, "pal", "hidden", "1"));
    EXPECT_TRUE(View("pal")->hidden);
    EXPECT_TRUE(SetViewAttribute(*env, "root", "tag", "x"));
    EXPECT_EQ(env->m_window->GetRoot()->attributes.at("tag"), "x");
    // An empty name means the root view, just as "root" does.
    EXPECT_TRUE(SetViewAttribute(*env, "", "tag", "y"));
    EXPECT_EQ(env->m_window->GetRoot()->attributes.at("tag"), "y");
    EXPECT_FALSE(SetViewAttribute(*env, "absent", "tag", "z"));
    // With the root masked, the same kind of call on "pal" that succeeded above is turned down.
    env->m_window->GetRoot()->masked = true;
    EXPECT_FALSE(SetViewAttribute(*env, "pal", "hidden", "0"));
}

} // namespace

namespace {

// A command that refuses whatever it is given.
class RefusingCommand : public QD_CMD {
public:
    static inline const LRV_ClassInfo classInfo{"RefusingCommand", &QD_CMD::classInfo};
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // Refuse supplies both the false result and the words that follow the " : " in the notice and
    // in the log.
    bool Execute() override { return Refuse("it will not"); }
};

} // namespace

// A refused line that the user did not type names, in the command bar, what
// the user did: the words on the button, or the action of the line; a
// button showing a symbol, and a typed line, keep the keyword. The log
// always names the keyword.
TEST_F(EditorTest, ButtonLinesAreRefusedInTheWordsOfTheButton)
{
    g_editorGlobals.m_uiFolder = std::string(QD_TEST_DATA_DIR) + "/main_window_actions/";
    env->m_generalCommands.Register("trefuse", NewCommand<RefusingCommand>, 2);
    // The "exp" button runs "o", so its row can tell the action's name in the bar, "Export", from
    // the keyword in the log.
    env->m_generalCommands.Register("o", NewCommand<RefusingCommand>, 2);
    RegisterWidgetTypes(*env, [](UI_Loader& loader) {
        loader.RegisterWidgetType("panel", UI_WidgetType{UI_CreateObject<UI_View>, {}});
    });
    QD_AppServices services;
    CreateMainWindow(*env, services);
    ASSERT_TRUE(env->m_window);
    UI_View* root = env->m_window->GetRoot();
    auto* bar = UI_View::FindViewOf<UI_TextField>(root, "cmd");
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* button; // null: the line typed
        const char* notice;
    } rows[] = {
        {"go", "Go on : it will not"},
        {"sym", "trefuse : it will not"},
        {"exp", "Export : it will not"},
        {nullptr, "trefuse : it will not"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.button ? r.button : "typed");
        // The second and the last row expect the same notice, so one left over from an earlier row
        // could hide that none was given.
        bar->ClearNotice();
        testing::internal::CaptureStdout();
        if (r.button) {
            auto* button = UI_View::FindViewOf<UI_Button>(root, r.button);
            ASSERT_NE(button, nullptr);
            button->Click(0);
        } else {
            // The typed line goes straight to the environment without a button, so there are no
            // other words to name it by than the keyword.
            EXPECT_FALSE(env->RunCommandText("trefuse", ""));
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bar->Notice(), r.notice);
        EXPECT_EQ(bar->NoticeKind(), UI_NoticeKind::Refusal);
        const std::string keyword = std::string(r.button && std::string(r.button) == "exp" ? "o" : "trefuse");
        EXPECT_NE(out.find("[Error] " + keyword + " : it will not\n"), std::string::npos) << out;
    }
    // The action's name must last no longer than the button's line, or a line typed later would be
    // refused in the button's words.
    EXPECT_TRUE(env->m_lineAction.empty());
}

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/answer_source.h"
#include "recording_window.h"
#include "temp_dir.h"

namespace {

// A hidden input-only window and a scripted answer source for the test.
class WindowServices : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.Create("test", 63, 63, "services test", nullptr));
        answers = std::make_shared<OS_ScriptedAnswers>();
        OS_SetAnswerSource(answers);
    }
    void TearDown() override { OS_SetAnswerSource(nullptr); }

    RecordingWindow w;
    std::shared_ptr<OS_ScriptedAnswers> answers;
};

const char kFilter[] = "VOX (*.vox)\0*.vox\0Images (*.png;*.jpg)\0*.png;*.JPG\0\0";

} // namespace

TEST_F(WindowServices, ClientSizeFollowsTheScale)
{
    w.context->SetScale(2);
    w.SetClientSize(LRV_Vec<2, float>(600, 300));
    int pw = 0, ph = 0;
    SDL_GetWindowSize(w.window, &pw, &ph);
    EXPECT_EQ(pw, 1200);
    EXPECT_EQ(ph, 600);
    EXPECT_EQ(w.GetContentRect(), (LRV_Rect{0, 0, 600, 300}));
}

// A new client size keeps the window on its display: a size that fits is
// kept and the window moved in from the edge; a larger one is cut to the
// display's usable bounds.
TEST_F(WindowServices, ANewSizeKeepsTheWindowOnItsDisplay)
{
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    const struct {
        int w, h;       // asked for, in points (scale 1)
        int wantW, wantH;
    } cases[] = {
        {usable.w / 2, usable.h / 2, usable.w / 2, usable.h / 2},
        {usable.w, usable.h, usable.w, usable.h},
        {usable.w + 400, usable.h / 2, usable.w, usable.h / 2},
        {usable.w * 3, usable.h * 3, usable.w, usable.h},
    };
    for (const auto& c : cases) {
        // Start near the bottom-right corner, mostly off the display.
        SDL_SetWindowPosition(w.window, usable.x + usable.w - 20, usable.y + usable.h - 20);
        w.SetClientSize(LRV_Vec<2, float>(float(c.w), float(c.h)));
        int pw = 0, ph = 0, x = 0, y = 0;
        SDL_GetWindowSize(w.window, &pw, &ph);
        SDL_GetWindowPosition(w.window, &x, &y);
        EXPECT_EQ(pw, c.wantW) << c.w << " x " << c.h;
        EXPECT_EQ(ph, c.wantH) << c.w << " x " << c.h;
        EXPECT_GE(x, usable.x) << c.w << " x " << c.h;
        EXPECT_GE(y, usable.y) << c.w << " x " << c.h;
        EXPECT_LE(x + pw, usable.x + usable.w) << c.w << " x " << c.h;
        EXPECT_LE(y + ph, usable.y + usable.h) << c.w << " x " << c.h;
    }
}

TEST_F(WindowServices, ClipboardRoundTrip)
{
    const std::string text = "voxel \xC3\xA9t\xC3\xA9 \xE2\x9C\x93 line\nnext";
    ASSERT_TRUE(w.SetClipboardText(text));
    std::string out = "stale";
    ASSERT_TRUE(w.GetClipboardText(out));
    EXPECT_EQ(out, text);
    EXPECT_FALSE(w.SetClipboardText(""));
    ASSERT_TRUE(w.GetClipboardText(out));
    EXPECT_EQ(out, text); // an empty text changes nothing
}

TEST_F(WindowServices, MessageBoxesTakeTheScriptedAnswers)
{
    struct Case {
        int given, yesNoCancel, yesNo;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {0, 0, 2}, {7, 0, 2}};
    for (const Case& c : cases) {
        answers->Push(OS_Answer::Button(c.given));
        answers->Push(OS_Answer::Button(c.given));
        EXPECT_EQ(w.AskYesNoCancel("Change Frame", "Discard them?"), c.yesNoCancel) << c.given;
        EXPECT_EQ(w.AskYesNo("Quit", "Sure?"), c.yesNo) << c.given;
    }
    ASSERT_EQ(answers->asked.size(), 8u);
    EXPECT_EQ(answers->asked[0].kind, OS_Question::YesNoCancel);
    EXPECT_EQ(answers->asked[0].caption, "Change Frame");
    EXPECT_EQ(answers->asked[0].text, "Discard them?");
    EXPECT_EQ(answers->asked[1].kind, OS_Question::YesNo);
    EXPECT_EQ(answers->asked[1].owner, w.window);

    // Nobody to answer: Cancel and No, with a warning, never a wait.
    testing::internal::CaptureStdout();
    EXPECT_EQ(w.AskYesNoCancel("Save", "Save changes?"), 0);
    EXPECT_EQ(w.AskYesNo("Quit", "Sure?"), 2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Warn] no scripted answer for the message box \"Save\""), std::string::npos) << out;
}

TEST_F(WindowServices, SaveDialogProposesTheNameAndTakesTheChoice)
{
    std::string dir = "C:\\work\\models";
    std::string path = "models/house.vox";
    int filterIndex = 1;
    answers->Push(OS_Answer::File("/home/u/scenes\\castle.png", 2));
    ASSERT_TRUE(w.SaveFileDialog(dir, path, kFilter, filterIndex));
    EXPECT_EQ(path, "/home/u/scenes/castle.png");
    EXPECT_EQ(dir, "/home/u/scenes/");
    EXPECT_EQ(filterIndex, 2);

    ASSERT_EQ(answers->asked.size(), 1u);
    const OS_Question& q = answers->asked[0];
    EXPECT_EQ(q.kind, OS_Question::SaveFile);
    EXPECT_EQ(q.dir, "C:/work/models");
    EXPECT_EQ(q.fileName, "house.vox");
    EXPECT_EQ(q.defaultExt, "vox");
    EXPECT_EQ(q.filterIndex, 1);
    ASSERT_EQ(q.filters.size(), 2u);
    EXPECT_EQ(q.filters[1].first, "Images (*.png;*.jpg)");
    EXPECT_EQ(q.filters[1].second, "*.png;*.JPG");
}

TEST_F(WindowServices, CancelledDialogsLeaveTheCallersStrings)
{
    std::string dir = "C:\\work\\models";
    std::string path = "models/house.vox";
    int filterIndex = 1;
    answers->Push(OS_Answer::Cancel());
    EXPECT_FALSE(w.OpenFileDialog(dir, path, kFilter, filterIndex));
    EXPECT_EQ(dir, "C:\\work\\models");
    EXPECT_EQ(path, "models/house.vox");
    EXPECT_EQ(filterIndex, 1);

    // The filter index comes back whatever the outcome.
    OS_Answer a = OS_Answer::Cancel();
    a.filterIndex = 2;
    answers->Push(a);
    EXPECT_FALSE(w.SaveFileDialog(dir, path, kFilter, filterIndex));
    EXPECT_EQ(filterIndex, 2);
    EXPECT_EQ(path, "models/house.vox");

    // An accepted answer without a path is no choice.
    answers->Push(OS_Answer::File(""));
    EXPECT_FALSE(w.OpenFileDialog(dir, path, kFilter, filterIndex));
    EXPECT_EQ(path, "models/house.vox");

    // No answer left: cancelled.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(w.OpenFileDialog(dir, path, nullptr, filterIndex));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Warn] no scripted answer for the file dialog"),
              std::string::npos);
    EXPECT_EQ(dir, "C:\\work\\models");
}

TEST(FileFilter, ParsedAndMatchedByExtension)
{
    auto filters = OS_ParseFileFilter(kFilter);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0], (std::pair<std::string, std::string>{"VOX (*.vox)", "*.vox"}));
    EXPECT_EQ(OS_FilterIndexForPath(filters, "/a/b.VOX"), 1);
    EXPECT_EQ(OS_FilterIndexForPath(filters, "/a/b.jpg"), 2);
    EXPECT_EQ(OS_FilterIndexForPath(filters, "/a.vox/b"), 0);
    EXPECT_EQ(OS_FilterIndexForPath(filters, "/a/b.txt"), 0);
    EXPECT_TRUE(OS_ParseFileFilter(nullptr).empty());
    EXPECT_TRUE(OS_ParseFileFilter("").empty());
    EXPECT_EQ(OS_ParseFileFilter("Lonely description\0\0").size(), 0u);
}

TEST(AnswerSource, HeadlessRunsGetTheScriptedSource)
{
    const char* old = std::getenv("QD_HEADLESS");
    std::string saved = old ? old : "";
    setenv("QD_HEADLESS", "1", 1);
    auto s = OS_MakeDefaultAnswerSource();
    EXPECT_NE(dynamic_cast<OS_ScriptedAnswers*>(s.get()), nullptr);
    setenv("QD_HEADLESS", "0", 1);
    s = OS_MakeDefaultAnswerSource();
    EXPECT_NE(dynamic_cast<OS_InteractiveAnswers*>(s.get()), nullptr);
    if (old)
        setenv("QD_HEADLESS", saved.c_str(), 1);
    else
        unsetenv("QD_HEADLESS");
}

TEST(AnswerSource, FileDialogWithoutAPickerCancelsAtOnce)
{
    TempDir empty;
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    setenv("PATH", empty.path.c_str(), 1);
    OS_Question q;
    q.kind = OS_Question::OpenFile;
    q.dir = "/tmp/";
    q.fileName = "a.vox";
    auto answers = std::make_shared<OS_ScriptedAnswers>();
    OS_SetAnswerSource(answers);
    testing::internal::CaptureStdout();
    OS_Answer a = OS_InteractiveAnswers().Ask(q);
    std::string out = testing::internal::GetCapturedStdout();
    setenv("PATH", saved.c_str(), 1);
    OS_SetAnswerSource(nullptr);
    EXPECT_FALSE(a.accepted);
    EXPECT_NE(out.find("[Warn] no file dialog"), std::string::npos) << out;
    // The user is told in the window as well, not only on the terminal.
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].kind, OS_Question::Notice);
    EXPECT_EQ(answers->asked[0].caption, "Open");
    EXPECT_NE(answers->asked[0].text.find("No file dialog can be shown"), std::string::npos);
}

// The set-up installs the picker the interactive answers start: the package
// list that ./run and ./test install holds it.
TEST(AnswerSource, TheSetUpInstallsTheFilePicker)
{
    std::ifstream list(QD_SOURCE_DIR "/tools/packages.sh");
    ASSERT_TRUE(list.good());
    std::set<std::string> lines;
    for (std::string line; std::getline(list, line);)
        lines.insert(line);
    EXPECT_EQ(lines.count(OS_InteractiveAnswers().picker), 1u);
}

namespace {

// A stand-in file picker that prints the given path, as the picker prints the
// chosen file.
std::string StandInPicker(const TempDir& dir, const std::string& chosen)
{
    std::string path = dir.Write("picker", "#!/bin/sh\necho '" + chosen + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

// A stand-in picker that writes its arguments, one a line, to the file
// "args" of the folder and prints the given path.
std::string Recorder(const TempDir& dir, const std::string& chosen)
{
    std::string path = dir.Write("recorder", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + dir.path +
                                                 "args'\necho '" + chosen + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

OS_Question SaveQuestion(const TempDir& dir)
{
    OS_Question q;
    q.kind = OS_Question::SaveFile;
    q.dir = dir.path;
    q.fileName = "scene.vox";
    q.defaultExt = "vox";
    return q;
}

// The interactive answers with a stand-in picker that prints the name
// "scene" in a fresh folder; the questions they ask in their turn go to a
// scripted source.
class PickerAnswers : public testing::Test {
protected:
    void SetUp() override
    {
        OS_SetAnswerSource(answers);
        interactive.picker = StandInPicker(dir, dir.path + "scene");
    }
    void TearDown() override { OS_SetAnswerSource(nullptr); }

    TempDir dir;
    std::shared_ptr<OS_ScriptedAnswers> answers = std::make_shared<OS_ScriptedAnswers>();
    OS_InteractiveAnswers interactive;
};

} // namespace

// The picker confirms replacing the name typed; the extension added after it
// names another file, which is not replaced unasked.
TEST_F(PickerAnswers, AddedExtensionThatNamesAFileAsksBeforeReplacing)
{
    // No such file: nothing to ask.
    OS_Answer a = interactive.Ask(SaveQuestion(dir));
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.path, dir.path + "scene.vox");
    EXPECT_TRUE(answers->asked.empty());

    dir.Write("scene.vox", "the last good save");
    struct Case {
        int button;
        bool accepted;
    } cases[] = {{2, false}, {0, false}, {1, true}};
    for (const Case& c : cases) {
        answers->asked.clear();
        answers->Push(OS_Answer::Button(c.button));
        a = interactive.Ask(SaveQuestion(dir));
        EXPECT_EQ(a.accepted, c.accepted) << c.button;
        ASSERT_EQ(answers->asked.size(), 1u);
        EXPECT_EQ(answers->asked[0].kind, OS_Question::YesNo);
        EXPECT_EQ(answers->asked[0].caption, "Save");
        EXPECT_EQ(answers->asked[0].text, "\"scene.vox\" already exists. Do you want to replace it?");
    }
    EXPECT_EQ(a.path, dir.path + "scene.vox");
}

// A picker whose exit cannot be waited for (here: children are reaped by the
// system) gave no answer, whatever it printed.
TEST(AnswerSource, PickerWhoseEndIsNotSeenIsACancel)
{
    TempDir dir;
    OS_InteractiveAnswers interactive;
    interactive.picker = StandInPicker(dir, dir.path + "model.vox");
    OS_Question q = SaveQuestion(dir);
    ASSERT_TRUE(interactive.Ask(q).accepted);

    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &old);
    testing::internal::CaptureStdout();
    OS_Answer a = interactive.Ask(q);
    std::string out = testing::internal::GetCapturedStdout();
    sigaction(SIGCHLD, &old, nullptr);
    EXPECT_FALSE(a.accepted);
    EXPECT_NE(out.find("[Warn] file dialog: the end of"), std::string::npos) << out;
}

namespace {

// A save dialog of four formats, two of them writing ".ply".
OS_Question FormatsQuestion(const std::string& dir)
{
    OS_Question q;
    q.kind = OS_Question::SaveFile;
    q.dir = dir;
    q.fileName = "untitled";
    q.filters = OS_ParseFileFilter("Scene (*.vox)\0*.vox\0Quads (*.ply)\0*.ply\0Points (*.ply)\0*.ply\0"
                                   "Picture (*.png;*.jpg)\0*.png;*.JPG\0\0");
    q.filterIndex = 1;
    return q;
}

} // namespace

// The format chosen makes the file: the name typed stands when its last dot
// starts an extension of that format (in any case), else the format's
// extension is added; a longer name that names a file is not replaced
// unasked (the question goes to the current source, here scripted).
TEST(SaveFormat, TheChosenFormatSettlesTheName)
{
    TempDir dir;
    dir.Write("taken.ply", "a file the user has");
    auto answers = std::make_shared<OS_ScriptedAnswers>();
    OS_SetAnswerSource(answers);
    const std::string d = dir.path;
    const struct {
        const char* name;
        std::string typed;
        int chosen;
        std::vector<int> replies; // queued for the questions asked
        std::string path;         // empty: no file
        std::string declined;     // no file: the name whose replacement was declined
    } cases[] = {
        {"no extension", d + "a", 2, {}, d + "a.ply", ""},
        {"a dot in the folder only", d + "x.v1/a", 3, {}, d + "x.v1/a.ply", ""},
        {"a trailing dot", d + "a.", 1, {}, d + "a.vox", ""},
        {"a leading dot starts the name", d + ".a", 4, {}, d + ".a.png", ""},
        {"the format's extension in another case", d + "a.PLY", 3, {}, d + "a.PLY", ""},
        {"the format's second pattern", d + "a.jpg", 4, {}, d + "a.jpg", ""},
        {"a dot that starts no extension", d + "my.house", 2, {}, d + "my.house.ply", ""},
        {"a number with a dot", d + "v1.2", 3, {}, d + "v1.2.ply", ""},
        {"another format's extension", d + "a.jpg", 1, {}, d + "a.jpg.vox", ""},
        {"no format's extension", d + "a.stl", 2, {}, d + "a.stl.ply", ""},
        {"outside the list: as it stands", d + "a.stl", 9, {}, d + "a.stl", ""},
        {"the longer name exists: yes", d + "taken", 2, {1}, d + "taken.ply", ""},
        {"the longer name exists: no", d + "taken", 2, {2}, "", d + "taken.ply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers->asked.clear();
        answers->answers.clear();
        for (int r : c.replies)
            answers->Push(OS_Answer::Button(r));
        const OS_Answer a = OS_SettleSaveFormat(FormatsQuestion(d), c.typed, c.chosen);
        EXPECT_EQ(a.accepted, !c.path.empty());
        EXPECT_EQ(a.path, c.path);
        EXPECT_EQ(a.declined, c.declined);
        if (a.accepted) {
            EXPECT_EQ(a.filterIndex, c.chosen);
        }
        ASSERT_EQ(answers->asked.size(), c.replies.size());
        for (const OS_Question& q : answers->asked) {
            EXPECT_EQ(q.kind, OS_Question::YesNo);
            EXPECT_EQ(q.text, "\"taken.ply\" already exists. Do you want to replace it?");
        }
        EXPECT_TRUE(answers->answers.empty()); // every reply was taken
    }
    OS_SetAnswerSource(nullptr);
}

// The scripted answers to a save dialog of several formats: the name as
// typed and the filter chosen (0: the one offered); one outside the list is
// handed back as it stands.
TEST(SaveFormat, ScriptedAnswersSettleTheSameWay)
{
    auto answers = std::make_shared<OS_ScriptedAnswers>();
    OS_SetAnswerSource(answers);
    OS_Question q = FormatsQuestion("/d/");
    q.filterIndex = 2;
    answers->Push(OS_Answer::File("/d/a"));
    answers->Push(OS_Answer::File("/d/b", 4));
    answers->Push(OS_Answer::File("/d/c.ply", 40));
    const OS_Answer a = answers->Ask(q), b = answers->Ask(q), c = answers->Ask(q);
    EXPECT_EQ(a.path, "/d/a.ply");
    EXPECT_EQ(a.filterIndex, 2);
    EXPECT_EQ(b.path, "/d/b.png");
    EXPECT_EQ(b.filterIndex, 4);
    EXPECT_EQ(c.path, "/d/c.ply");
    EXPECT_EQ(c.filterIndex, 40);
    // One filter: the answer as it stands (the caller adds its extension).
    OS_Question one = q;
    one.filters.resize(1);
    answers->Push(OS_Answer::File("/d/a.b"));
    EXPECT_EQ(answers->Ask(one).path, "/d/a.b");
    EXPECT_EQ(answers->asked.size(), 4u);
    OS_SetAnswerSource(nullptr);
}

// The open dialog's filters reach the picker so that it lists files of an
// extension in any case ("UPPER.VOX"), and a filter of every name lists
// names without a dot too.
TEST_F(PickerAnswers, OpenFiltersMatchExtensionsInAnyCaseAndEveryName)
{
    interactive.picker = Recorder(dir, dir.path + "solo");
    OS_Question q;
    q.kind = OS_Question::OpenFile;
    q.caption = "Open";
    q.dir = dir.path;
    q.filters = OS_ParseFileFilter("Quadrell (.vox)\0*.vox\0All Files (*.*)\0*.*\0");
    q.filterIndex = 1;
    OS_Answer a = interactive.Ask(q);
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.path, dir.path + "solo"); // an open adds no extension
    EXPECT_EQ(dir.Read("args"), "--file-selection\n--title=Open\n--filename=" + dir.path +
                                    "\n--file-filter=Quadrell (.vox) | *.[vV][oO][xX]\n--file-filter=All Files (*.*) | *\n");
}

// The picker tells the path only: a save of several formats asks the format
// first, in a list that offers the dialog's own filter, and then starts the
// picker with that format's filter alone, proposing the name with its
// extension. The list itself is the picker's list of radio rows (the one
// offered first marked), tall enough for every row, answered with the row's
// number.
TEST_F(PickerAnswers, ASaveOfSeveralFormatsAsksTheFormatFirstAndShowsItAlone)
{
    const std::string args = dir.path + "args";
    interactive.picker = Recorder(dir, dir.path + "scene");
    OS_Question q = FormatsQuestion(dir.path);
    q.filterIndex = 2;
    answers->Push(OS_Answer::Button(3));
    OS_Answer a = interactive.Ask(q);
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.path, dir.path + "scene.ply");
    EXPECT_EQ(a.filterIndex, 3);
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].kind, OS_Question::Choice);
    EXPECT_EQ(answers->asked[0].caption, "Save");
    EXPECT_EQ(answers->asked[0].text, "Which format should the file be written in?");
    EXPECT_EQ(answers->asked[0].filters, q.filters);
    EXPECT_EQ(answers->asked[0].filterIndex, 2);
    EXPECT_EQ(dir.Read("args"), "--file-selection\n--title=Save\n--save\n--confirm-overwrite\n--filename=" + dir.path +
                                    "untitled.ply\n--file-filter=Points (*.ply) | *.[pP][lL][yY]\n");

    // The list cancelled: no picker, a plain cancel.
    std::remove(args.c_str());
    answers->asked.clear();
    answers->Push(OS_Answer::Button(0));
    a = interactive.Ask(q);
    EXPECT_FALSE(a.accepted);
    EXPECT_TRUE(a.declined.empty());
    EXPECT_FALSE(std::filesystem::exists(args));

    // The list itself: the arguments the picker gets, its answer read back.
    const std::string lister = dir.Write("lister", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + args +
                                                       "'\necho 3\n");
    chmod(lister.c_str(), 0755);
    interactive.picker = lister;
    OS_Question list = FormatsQuestion(dir.path);
    list.kind = OS_Question::Choice;
    list.caption = "Export";
    list.text = "Which one should \"a&b<c>.ply\" be?";
    list.filterIndex = 2;
    EXPECT_EQ(interactive.Ask(list).button, 3);
    EXPECT_EQ(dir.Read("args"), "--list\n--radiolist\n--title=Export\n"
                                "--text=Which one should \"a&amp;b&lt;c&gt;.ply\" be?\n--column=\n--column=n\n"
                                "--column=Format\n--hide-column=2\n--print-column=2\n--hide-header\n"
                                "--width=420\n--height=218\n"
                                "FALSE\n1\nScene (*.vox)\nTRUE\n2\nQuads (*.ply)\nFALSE\n3\nPoints (*.ply)\n"
                                "FALSE\n4\nPicture (*.png;*.jpg)\n");
    // A row that is not in the list, or none, is a cancel.
    dir.Write("lister", "#!/bin/sh\necho 9\n");
    EXPECT_EQ(interactive.Ask(list).button, 0);
}

// What the picker prints on its standard error never reaches the program's
// own: the log lines of its libraries are dropped, any other line goes to
// the log. The picker starts in the real folder behind a link, and a save
// whose caller asks about its files itself lets the picker ask nothing.
TEST_F(PickerAnswers, ThePickersOwnWordsStayOffTheTerminal)
{
    const std::string args = dir.path + "args";
    const std::string noisy = dir.Write(
        "noisy", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + args +
                     "'\ni=0\nwhile [ $i -lt 20 ]; do\n"
                     "echo \"(zenity:$$): dconf-WARNING **: 12:00:00.000: failed to commit changes to dconf\" >&2\n"
                     "i=$((i+1)); done\n"
                     "echo 'Gtk-Message: 12:00:00.000: GtkDialog mapped without a transient parent.' >&2\n"
                     "echo '** (zenity:7): WARNING **: 12:00:00.000: no theme' >&2\n"
                     "echo 'a line of its own' >&2\necho '" +
                     dir.path + "scene'\n");
    chmod(noisy.c_str(), 0755);
    interactive.picker = noisy;
    dir.MakeDir("real/export");
    std::filesystem::create_symlink(dir.path + "real/export", dir.path + "export");
    dir.Write("scene.vox", "a file the user has");
    OS_Question q = SaveQuestion(dir);
    q.dir = dir.path + "export/";
    q.askReplace = false;

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const OS_Answer a = interactive.Ask(q);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.path, dir.path + "scene.vox");
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.find("dconf"), std::string::npos) << out;
    EXPECT_EQ(out.find("Gtk-Message"), std::string::npos) << out;
    EXPECT_EQ(out.find("no theme"), std::string::npos) << out;
    EXPECT_NE(out.find("[Warn] file dialog \"" + noisy + "\": a line of its own\n"), std::string::npos) << out;
    // No question of the picker's nor of the added extension's.
    const std::string real = std::filesystem::canonical(dir.path).string() + "/";
    EXPECT_EQ(dir.Read("args"), "--file-selection\n--title=Save\n--save\n--filename=" + real + "real/export/scene.vox\n");
    EXPECT_TRUE(answers->asked.empty());
}

// A replacement declined in a save dialog brings the dialog back with the
// name chosen, in the format chosen; closed then, it leaves a neutral word
// of the file kept.
TEST_F(WindowServices, ADeclinedReplacementBringsTheDialogBack)
{
    std::string dir = "/d/";
    std::string path = "house";
    int filterIndex = 1;
    answers->Push(OS_Answer::Declined("/e/taken.png", 2));
    answers->Push(OS_Answer::Cancel());
    EXPECT_FALSE(w.SaveFileDialog(dir, path, kFilter, filterIndex));
    EXPECT_EQ(w.dialogNote, "\"taken.png\" already exists and was kept");
    EXPECT_EQ(dir, "/d/");
    EXPECT_EQ(path, "house");
    ASSERT_EQ(answers->asked.size(), 2u);
    const OS_Question& again = answers->asked[1];
    EXPECT_EQ(again.dir, "/e/");
    EXPECT_EQ(again.fileName, "taken.png");
    ASSERT_EQ(again.filters.size(), 1u);
    EXPECT_EQ(again.filters[0].first, "Images (*.png;*.jpg)");
    EXPECT_EQ(again.filterIndex, 1);

    // Chosen the second time: the filter of the caller's list comes back.
    answers->Push(OS_Answer::Declined("/e/taken.png", 2));
    answers->Push(OS_Answer::File("/e/other.png"));
    filterIndex = 1;
    EXPECT_TRUE(w.SaveFileDialog(dir, path, kFilter, filterIndex));
    EXPECT_EQ(path, "/e/other.png");
    EXPECT_EQ(filterIndex, 2);
    EXPECT_EQ(w.dialogNote, "");
    // A plain cancel says nothing.
    answers->Push(OS_Answer::Cancel());
    EXPECT_FALSE(w.SaveFileDialog(dir, path, kFilter, filterIndex));
    EXPECT_EQ(w.dialogNote, "");
}

// Files about to be written are asked about once, the first four named.
TEST(AnswerSource, FilesThatExistAreNamedInOneQuestion)
{
    TempDir dir;
    auto answers = std::make_shared<OS_ScriptedAnswers>();
    OS_SetAnswerSource(answers);
    std::vector<std::string> paths;
    for (const char* name : {"a.obj", "a.mtl", "a.png", "b.obj", "b.mtl", "b.png", "c.obj"})
        paths.push_back(dir.path + name);
    const std::string real = std::filesystem::canonical(dir.path).string() + "/";
    const struct {
        std::vector<const char*> existing;
        int button;
        bool replace;
        const char* text; // empty: not asked
    } rows[] = {
        {{}, 0, true, ""},
        {{"a.png"}, 1, true, "a.png already exists in %. Replace it?"},
        {{"a.mtl", "a.png"}, 2, false, "a.mtl and a.png already exist in %. Replace them?"},
        {{"a.obj", "a.mtl", "a.png", "b.obj", "b.mtl", "c.obj"}, 0, false,
         "a.obj, a.mtl, a.png, b.obj and 2 more already exist in %. Replace them?"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        for (const std::string& p : paths)
            std::remove(p.c_str());
        for (const char* name : r.existing)
            dir.Write(name, "the user's");
        answers->asked.clear();
        if (*r.text)
            answers->Push(OS_Answer::Button(r.button));
        std::vector<std::string> existing;
        EXPECT_EQ(OS_MayReplaceFiles("Export", paths, nullptr, &existing), r.replace);
        EXPECT_EQ(existing, std::vector<std::string>(r.existing.begin(), r.existing.end()));
        ASSERT_EQ(answers->asked.size(), *r.text ? 1u : 0u);
        if (*r.text) {
            std::string want = r.text;
            want.replace(want.find('%'), 1, real);
            EXPECT_EQ(answers->asked[0].caption, "Export");
            EXPECT_EQ(answers->asked[0].text, want);
        }
    }
    // A named pipe or a folder is no file to replace: never asked about
    // (its writer refuses it, saying why).
    for (const std::string& p : paths)
        std::remove(p.c_str());
    ASSERT_EQ(mkfifo(paths[1].c_str(), 0644), 0);
    std::filesystem::create_directory(paths[2]);
    answers->asked.clear();
    std::vector<std::string> existing{"x"};
    EXPECT_TRUE(OS_MayReplaceFiles("Export", paths, nullptr, &existing));
    EXPECT_TRUE(existing.empty());
    EXPECT_TRUE(OS_MayReplaceFile("Save", paths[1], nullptr));
    EXPECT_TRUE(answers->asked.empty());
    std::remove(paths[1].c_str());
    std::filesystem::remove(paths[2]);
    OS_SetAnswerSource(nullptr);
}

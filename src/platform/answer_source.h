#pragma once

// Every question the program puts to its user (yes/no message boxes, open and
// save dialogs) goes through one answer source. The interactive source shows a
// message box or starts the desktop's file picker; the scripted source answers
// from a queue filled by tests or by a driver, so that no run without a user
// ever waits for one.
//
// The program starts with the interactive source, or with an empty scripted
// source when the environment variable QD_HEADLESS is set to anything but "0"
// or "" (an empty queue answers every question with Cancel).

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

struct OS_Question {
    // Notice: a message with one OK button (answered with button 1).
    // Choice: one of a list of formats, the filters below (answered with the
    // 1-based row, 0 for cancel); filterIndex is the row offered first.
    enum Kind { YesNo, YesNoCancel, OpenFile, SaveFile, Notice, Choice };
    Kind kind = YesNo;
    std::string caption;
    std::string text;
    // File dialogs: the folder to start in ('/' separators), the proposed
    // file name, its extension (the default one), the filters as
    // (description, patterns) pairs and the 1-based filter index.
    std::string dir;
    std::string fileName;
    std::string defaultExt;
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex = 0;
    // Save dialogs: whether the dialog asks before a file of the name chosen
    // is replaced. Off where the caller writes more than that one file (or
    // other files) and asks once about every one it would replace.
    bool askReplace = true;
    SDL_Window* owner = nullptr;
};

struct OS_Answer {
    // Message boxes: 1 yes, 2 no, 0 cancel (or closed); a choice: its row.
    int button = 0;
    // File dialogs: whether a file was chosen, the chosen path, and the filter
    // index to hand back (0 keeps the caller's). A scripted answer to a save
    // dialog gives the name as typed and the filter chosen in the dialog's
    // list (0: the one it offered first, left as it was).
    bool accepted = false;
    std::string path;
    int filterIndex = 0;
    // A save dialog whose question about replacing a file the user answered
    // no: the name chosen (no file is given; the dialog comes back with that
    // name, OS_Window::FileDialog). Empty otherwise.
    std::string declined;

    static OS_Answer Button(int b)
    {
        OS_Answer a;
        a.button = b;
        return a;
    }
    static OS_Answer File(std::string chosen, int index = 0)
    {
        OS_Answer a;
        a.accepted = true;
        a.path = std::move(chosen);
        a.filterIndex = index;
        return a;
    }
    static OS_Answer Cancel() { return OS_Answer(); }
    static OS_Answer Declined(std::string chosen, int index = 0)
    {
        OS_Answer a;
        a.declined = std::move(chosen);
        a.filterIndex = index;
        return a;
    }
};

class OS_AnswerSource {
public:
    virtual ~OS_AnswerSource() = default;
    virtual OS_Answer Ask(const OS_Question& q) = 0;
};

// Message boxes through SDL; file dialogs and choices through zenity when it
// is installed (started with an argument vector, never through a shell),
// otherwise a warning, a notice to the user through the current answer source
// (a message box in the window) and Cancel. A picker whose exit is not seen is
// a Cancel. The picker starts in the real folder of the one asked for (the
// folder a link leads to), and what it prints on its standard error (the
// warnings of its own libraries) is read, never left on the program's
// terminal: lines in the format of those libraries' logs are dropped, any
// other goes to the log as a warning. When a save dialog that asks before
// replacing (askReplace) adds the default extension to a name typed without
// one and a file of that name exists, the current answer source is asked
// whether to replace it; no is a Declined answer. The picker does not tell
// which filter the user chose in its list, so a save dialog that offers
// several formats asks the format first (a Choice through the current answer
// source, the dialog's filter index the row offered; no row chosen is a
// Cancel) and then shows the picker with that format's filter alone; the name
// is settled for that format as OS_SettleSaveFormat says.
class OS_InteractiveAnswers : public OS_AnswerSource {
public:
    OS_Answer Ask(const OS_Question& q) override;

    std::string picker = "zenity"; // the file picker program (tests put a stand-in here)
};

// Answers from a queue, front first; an empty queue answers Cancel with a
// warning. A notice takes nothing from the queue (it offers no choice) and is
// answered with OK. Every question asked is kept in `asked`. A save dialog
// that offers several formats settles the answer's name for the filter
// chosen (the answer's, else the one the dialog offered) as
// OS_SettleSaveFormat says (its question goes to the current source, so a
// queue answers it in turn); a chosen filter outside the list is handed back
// as it stands.
class OS_ScriptedAnswers : public OS_AnswerSource {
public:
    OS_Answer Ask(const OS_Question& q) override;
    void Push(const OS_Answer& a) { answers.push_back(a); }

    std::deque<OS_Answer> answers;
    std::vector<OS_Question> asked;
};

// The source the program starts with: scripted when QD_HEADLESS is set (and
// not "0"), otherwise interactive.
std::shared_ptr<OS_AnswerSource> OS_MakeDefaultAnswerSource();

// The source in use, and replacing it (null restores the interactive one).
OS_AnswerSource& OS_GetAnswerSource();
void OS_SetAnswerSource(std::shared_ptr<OS_AnswerSource> source);

// True when no file (or folder) of the path exists, or when the user answers
// yes to "\"<name>\" already exists. Do you want to replace it?" under the
// caption; for a name that a dialog did not confirm as it stands (an
// extension added after the dialog).
bool OS_MayReplaceFile(const std::string& caption, const std::string& path, SDL_Window* owner);

// Before files are written (several, or others than the one a dialog
// confirmed): true when none of the paths names an existing file (a
// folder, a pipe or a device is none: its writer refuses it), or when
// the user answers yes to "<names> already exist in <folder>. Replace
// them?" under the caption (one: "... already exists in <folder>. Replace
// it?"); the first four names, then how many more, the folder of the first
// as the user knows it (ShownPath). The names of the existing files go to
// existing when given.
bool OS_MayReplaceFiles(const std::string& caption, const std::vector<std::string>& paths, SDL_Window* owner,
                        std::vector<std::string>* existing = nullptr);

// What the user is told of a file whose replacement they declined:
// "\"<name>\" already exists and was kept".
std::string OS_KeptFileText(const std::string& path);

// The (description, patterns) pairs of a filter list "desc\0pattern\0...\0\0";
// a null list gives none.
std::vector<std::pair<std::string, std::string>> OS_ParseFileFilter(const char* filter);

// What a save dialog that offers several formats gives back for the name the
// user typed (path) and the format chosen (chosen, the 1-based filter): the
// name as it stands when its last dot starts an extension of that format (in
// any case: "MODEL.PLY" stays so), else the name with the format's extension
// added ("my.house" becomes "my.house.qb"; when the dialog asks before
// replacing, a file of the longer name is not replaced unasked, and a
// declined replacement is a Declined answer of the longer name).
// A chosen filter outside the list hands the name back as it stands. Its
// question goes to the current answer source, under the dialog's caption.
OS_Answer OS_SettleSaveFormat(const OS_Question& q, const std::string& path, int chosen);

// The 1-based index of the first filter with a pattern "*.ext" matching the
// path's extension (ignoring ASCII case), 0 when none does.
int OS_FilterIndexForPath(const std::vector<std::pair<std::string, std::string>>& filters,
                          const std::string& path);

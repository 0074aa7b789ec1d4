#include "platform/answer_source.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/log.h"
#include "base/text.h"
#include "platform/file_system.h"
#include "platform/message_box_process.h"
#include "platform/message_text.h"
#include "platform/os_window.h"

extern char** environ;

namespace {

std::shared_ptr<OS_AnswerSource>& CurrentSource()
{
    static std::shared_ptr<OS_AnswerSource> source = OS_MakeDefaultAnswerSource();
    return source;
}

// The patterns of one filter ("*.jpg;*.jpeg") one by one.
std::vector<std::string> SplitPatterns(const std::string& patterns)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : patterns) {
        if (c == ';' || c == ' ') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Whether one of a filter's patterns takes files of the extension ("*.ply"
// takes "ply" and "PLY"; "*.*" and "*" take every name).
bool FilterTakes(const std::string& patterns, const std::string& ext)
{
    for (const std::string& p : SplitPatterns(patterns)) {
        if (p == "*" || p == "*.*")
            return true;
        if (p.size() > 2 && p[0] == '*' && p[1] == '.' && EqualsNoCaseASCII(std::string_view(p).substr(2), ext))
            return true;
    }
    return false;
}

// The extension a filter gives a name typed without one: its first pattern
// "*.ext" (none for a filter of every name).
std::string FilterExtension(const std::string& patterns)
{
    for (const std::string& p : SplitPatterns(patterns))
        if (p.size() > 2 && p[0] == '*' && p[1] == '.' && p.find_first_of("*?", 2) == std::string::npos)
            return p.substr(2);
    return std::string();
}

// A filter's pattern as the picker matches it: extensions in any case
// ("*.vox" lists "UPPER.VOX" too), and every name for a filter of every
// name ("*.*" would leave out names without a dot).
std::string PickerPattern(const std::string& pattern)
{
    if (pattern == "*.*")
        return "*";
    std::string out;
    for (char c : pattern) {
        const char lower = char(std::tolower(static_cast<unsigned char>(c)));
        const char upper = char(std::toupper(static_cast<unsigned char>(c)));
        if (lower != upper && static_cast<unsigned char>(c) < 128)
            out.append("[").append(1, lower).append(1, upper).append("]");
        else
            out += c;
    }
    return out;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How often the owner of a question answers its exposures while the
// question waits for its user.
constexpr std::chrono::milliseconds kWaitStep{15};

int ShowMessageBox(const OS_Question& q)
{
    SDL_MessageBoxButtonData buttons[3];
    int count = 0;
    if (q.kind == OS_Question::Notice) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"};
        count = 1;
    } else if (q.kind == OS_Question::YesNoCancel) {
        buttons[0] = {0, 1, "Yes"};
        buttons[1] = {0, 2, "No"};
        buttons[2] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
                      "Cancel"};
        count = 3;
    } else {
        // Enter and Esc both answer No: a confirmation is never given by
        // accident.
        buttons[0] = {0, 1, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "No"};
        count = 2;
    }
    // The box is as wide as its longest line: the text is wrapped to the
    // screen it shows on.
    SDL_Rect usable{};
    const int display = q.owner ? std::max(SDL_GetWindowDisplayIndex(q.owner), 0) : 0;
    const std::string text = OS_WrapText(
        q.text, OS_MessageColumns(SDL_GetDisplayUsableBounds(display, &usable) == 0 ? usable.w : 0));
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // A box is placed over its owner: over a window not shown yet (start-up)
    // it would be placed where that window will be, partly off the screen.
    data.window = q.owner && (SDL_GetWindowFlags(q.owner) & SDL_WINDOW_SHOWN) ? q.owner : nullptr;
    data.title = q.caption.c_str();
    data.message = text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int hit = -1;
    int shown = 0;
    bool ended = false;
    if (data.window) {
        // The box runs beside, while this thread answers the owner's
        // exposures until it is closed.
        std::atomic<bool> done{false};
        std::string error;
        std::thread box([&] {
            shown = OS_ShowMessageBoxProcess(&data, &hit, &ended);
            if (shown != 0)
                error = SDL_GetError();
            done = true;
        });
        while (!done) {
            OS_WhileDialogWaits(data.window);
            std::this_thread::sleep_for(kWaitStep);
        }
        box.join();
        if (shown != 0)
            SDL_SetError("%s", error.c_str());
    } else {
        shown = OS_ShowMessageBoxProcess(&data, &hit, &ended);
    }
    if (ended) {
        LogInfo("the message box \"%s\" was closed: the program was asked to end", q.caption.c_str());
        return 0;
    }
    if (shown != 0) {
        LogWarning("could not show the message box \"%s\": %s", q.caption.c_str(), SDL_GetError());
        return 0;
    }
    return hit < 0 ? 0 : hit;
}

// The file picker's outcome: a path chosen, cancelled (or no answer seen),
// or no picker to run.
enum class PickerResult { Chosen, Cancelled, Missing };

// Whether a line the picker printed on its standard error comes from the log
// of one of its libraries ("(zenity:41): dconf-WARNING **: ...",
// "Gtk-Message: ...", "** (zenity:41): WARNING **: ..."): those speak to
// their developers, not to the user.
bool IsLibraryLogLine(const std::string& line)
{
    for (const char* level : {"WARNING **", "CRITICAL **", "-Message:", "-DEBUG", "-INFO"})
        if (line.find(level) != std::string::npos)
            return true;
    return false;
}

// What the picker printed on its standard error: the lines of its libraries'
// logs dropped, any other line to the log.
void PassOnPickerErrors(const std::string& program, const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && !IsLibraryLogLine(line))
            LogWarning("file dialog \"%s\": %s", program.c_str(), EscapeLineBreaks(line).c_str());
}

// Runs the file picker and keeps its standard output; its standard error is
// read too, so that nothing of it reaches the program's terminal.
PickerResult RunFilePicker(const std::vector<std::string>& args, std::string& output, SDL_Window* owner)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return PickerResult::Cancelled;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return PickerResult::Cancelled;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        LogWarning("no file dialog: \"%s\" could not be started (%s)", argv[0], std::strerror(rc));
        return PickerResult::Missing;
    }
    // Both pipes are read as they fill, so that the picker never waits on a
    // full one.
    std::string errors;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&output, &errors};
    int open = 2;
    char buf[4096];
    // Meanwhile the owner answers its exposures (the picker covers it).
    while (open > 0) {
        OS_WhileDialogWaits(owner);
        const int ready = poll(fds, 2, int(kWaitStep.count()));
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    PassOnPickerErrors(args[0], errors);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        // Without the picker's exit status its output is no answer.
        LogWarning("file dialog: the end of \"%s\" was not seen (%s)", argv[0], std::strerror(errno));
        return PickerResult::Cancelled;
    }
    if (!WIFEXITED(status))
        return PickerResult::Cancelled;
    if (WEXITSTATUS(status) == 127) { // the picker itself was not found
        LogWarning("no file dialog: \"%s\" is not installed", argv[0]);
        return PickerResult::Missing;
    }
    return WEXITSTATUS(status) == 0 ? PickerResult::Chosen : PickerResult::Cancelled;
}

// The caption of a question and of what a dialog asks in its turn.
std::string TitleOf(const OS_Question& q)
{
    if (!q.caption.empty())
        return q.caption;
    return q.kind == OS_Question::OpenFile ? "Open" : "Save";
}

// A save dialog confirmed the name as typed; when the default extension was
// added to it afterwards, a file of the new name is not replaced unasked
// (unless the caller asks about the files it writes itself).
bool MayReplace(const OS_Question& q, const std::string& path)
{
    return !q.askReplace || OS_MayReplaceFile(TitleOf(q), path, q.owner);
}

// Runs the picker; when it is missing, the user is told in the window too
// (the terminal is not where a user looks).
PickerResult RunPickerOrTell(const OS_Question& q, const std::vector<std::string>& args, std::string& output)
{
    const PickerResult result = RunFilePicker(args, output, q.owner);
    if (result == PickerResult::Missing) {
        OS_Question notice;
        notice.kind = OS_Question::Notice;
        notice.caption = TitleOf(q);
        notice.text = "No file dialog can be shown: the program \"" + args[0] +
                      "\" was not found. Install the package zenity to open and save files.";
        notice.owner = q.owner;
        OS_GetAnswerSource().Ask(notice);
    }
    return result;
}

// The picker reads a dialog's text as markup with backslash escapes: a file
// name in it shows as it is.
std::string PickerText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// The size of the picker's list window: the room of its text and buttons,
// and of one row, each with some to spare (the picker's own theme at scale 1
// takes about 90 and 23 pixels). Twelve rows take 434 pixels, well inside a
// screen 1,000 pixels high.
constexpr int kChoiceWidth = 420;
constexpr int kChoiceFrame = 110;
constexpr int kChoiceRow = 27;

// A list of the question's formats with one row to pick; the row offered
// first is marked. Answered with the 1-based row, 0 when cancelled.
int ShowChoice(const OS_Question& q, const std::string& picker)
{
    // Tall enough for every row, so that none hides below the fold.
    const int height = kChoiceFrame + kChoiceRow * int(q.filters.size());
    std::vector<std::string> args = {picker,          "--list", "--radiolist", "--title=" + TitleOf(q),
                                     "--text=" + PickerText(q.text),
                                     "--column=", "--column=n", "--column=Format", "--hide-column=2",
                                     "--print-column=2", "--hide-header",
                                     "--width=" + std::to_string(kChoiceWidth), "--height=" + std::to_string(height)};
    for (size_t i = 0; i < q.filters.size(); ++i) {
        args.push_back(int(i) + 1 == q.filterIndex ? "TRUE" : "FALSE");
        args.push_back(std::to_string(i + 1));
        args.push_back(q.filters[i].first);
    }
    std::string output;
    if (RunPickerOrTell(q, args, output) != PickerResult::Chosen)
        return 0;
    const int row = std::atoi(output.c_str());
    return row >= 1 && row <= int(q.filters.size()) ? row : 0;
}

// Asks which of the question's formats the file is to be, the dialog's own
// filter offered first; the 1-based filter index, 0 when cancelled.
int AskFormat(const OS_Question& dialog)
{
    OS_Question ask;
    ask.kind = OS_Question::Choice;
    ask.caption = TitleOf(dialog);
    ask.text = "Which format should the file be written in?";
    ask.owner = dialog.owner;
    ask.filters = dialog.filters;
    ask.filterIndex = dialog.filterIndex >= 1 && dialog.filterIndex <= int(dialog.filters.size()) ? dialog.filterIndex : 1;
    const int picked = OS_GetAnswerSource().Ask(ask).button;
    return picked >= 1 && picked <= int(dialog.filters.size()) ? picked : 0;
}

OS_Answer ShowFileDialog(const OS_Question& q, const std::string& picker)
{
    bool save = q.kind == OS_Question::SaveFile;
    // The picker does not tell which filter of its list was chosen: a save
    // of several formats asks the format first and shows that one alone.
    OS_Question shown = q;
    int format = 0;
    if (save && q.filters.size() > 1) {
        format = AskFormat(q);
        if (format == 0)
            return OS_Answer::Cancel();
        shown.filters = {q.filters[size_t(format - 1)]};
        shown.filterIndex = 1;
        const std::string ext = FilterExtension(shown.filters[0].second);
        if (!ext.empty() && !shown.fileName.empty() && shown.fileName.find('.') == std::string::npos)
            shown.fileName += "." + ext;
    }
    std::vector<std::string> args = {picker, "--file-selection"};
    const std::string title = TitleOf(q);
    args.push_back("--title=" + title);
    if (save) {
        args.push_back("--save");
        if (q.askReplace)
            args.push_back("--confirm-overwrite");
    }
    // The folder the user knows: the picker shows the path it is given.
    std::string start = shown.dir.empty() ? std::string() : ShownPath(shown.dir);
    if (!start.empty() && start.back() != '/')
        start += '/';
    start += shown.fileName;
    if (!start.empty())
        args.push_back("--filename=" + start);
    // The chosen filter first, then the others in order.
    std::vector<int> order;
    if (shown.filterIndex >= 1 && shown.filterIndex <= int(shown.filters.size()))
        order.push_back(shown.filterIndex - 1);
    for (int i = 0; i < int(shown.filters.size()); ++i)
        if (i != shown.filterIndex - 1)
            order.push_back(i);
    for (int i : order) {
        std::string patterns;
        for (const std::string& p : SplitPatterns(shown.filters[size_t(i)].second)) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += PickerPattern(p);
        }
        args.push_back("--file-filter=" + shown.filters[size_t(i)].first + " | " + patterns);
    }

    std::string output;
    if (RunPickerOrTell(q, args, output) != PickerResult::Chosen)
        return OS_Answer::Cancel();
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    if (output.empty())
        return OS_Answer::Cancel();
    if (format > 0)
        return OS_SettleSaveFormat(q, output, format);
    // A name typed without an extension gets the proposed one.
    size_t slash = output.find_last_of('/');
    std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    if (save && !q.defaultExt.empty() && name.find('.') == std::string::npos) {
        output += "." + q.defaultExt;
        if (!MayReplace(q, output))
            return OS_Answer::Declined(output, OS_FilterIndexForPath(q.filters, output));
    }
    return OS_Answer::File(output, OS_FilterIndexForPath(q.filters, output));
}

} // namespace

OS_Answer OS_InteractiveAnswers::Ask(const OS_Question& q)
{
    switch (q.kind) {
    case OS_Question::YesNo:
    case OS_Question::YesNoCancel:
    case OS_Question::Notice: return OS_Answer::Button(ShowMessageBox(q));
    case OS_Question::OpenFile:
    case OS_Question::SaveFile: return ShowFileDialog(q, picker);
    case OS_Question::Choice: return OS_Answer::Button(ShowChoice(q, picker));
    }
    return OS_Answer::Cancel();
}

OS_Answer OS_ScriptedAnswers::Ask(const OS_Question& q)
{
    asked.push_back(q);
    if (q.kind == OS_Question::Notice)
        return OS_Answer::Button(1);
    if (answers.empty()) {
        bool box = q.kind == OS_Question::YesNo || q.kind == OS_Question::YesNoCancel || q.kind == OS_Question::Choice;
        LogWarning("no scripted answer for the %s \"%s\": cancelled", box ? "message box" : "file dialog",
                   box ? q.caption.c_str() : EscapeLineBreaks(q.dir + q.fileName).c_str());
        return OS_Answer::Cancel();
    }
    OS_Answer a = answers.front();
    answers.pop_front();
    if (q.kind != OS_Question::SaveFile || q.filters.size() < 2 || !a.accepted || a.path.empty())
        return a;
    const int chosen = a.filterIndex == 0 ? q.filterIndex : a.filterIndex;
    if (chosen < 1 || chosen > int(q.filters.size()))
        return a;
    return OS_SettleSaveFormat(q, a.path, chosen);
}

bool OS_MayReplaceFile(const std::string& caption, const std::string& path, SDL_Window* owner)
{
    // Only a file is there to be replaced: what is none (a folder, a pipe,
    // a device) the writer refuses, saying why, and it is not asked about.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    size_t slash = path.find_last_of('/');
    OS_Question ask;
    ask.kind = OS_Question::YesNo;
    ask.caption = caption;
    ask.text = "\"" + (slash == std::string::npos ? path : path.substr(slash + 1)) +
               "\" already exists. Do you want to replace it?";
    ask.owner = owner;
    return OS_GetAnswerSource().Ask(ask).button == 1;
}

bool OS_MayReplaceFiles(const std::string& caption, const std::vector<std::string>& paths, SDL_Window* owner,
                        std::vector<std::string>* existing)
{
    std::vector<std::string> names;
    struct stat st;
    for (const std::string& path : paths)
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(FileNameOf(path));
    if (existing)
        *existing = names;
    if (names.empty())
        return true;
    const bool one = names.size() == 1;
    const size_t slash = paths.front().find_last_of('/');
    const std::string folder = ShownPath(slash == std::string::npos ? "./" : paths.front().substr(0, slash + 1));
    OS_Question ask;
    ask.kind = OS_Question::YesNo;
    ask.caption = caption;
    ask.text = NamesAndMore(names, 4) + (one ? " already exists in " : " already exist in ") + folder + ". Replace " +
               (one ? "it?" : "them?");
    ask.owner = owner;
    return OS_GetAnswerSource().Ask(ask).button == 1;
}

std::string OS_KeptFileText(const std::string& path)
{
    // Appended piece by piece: GCC 12 takes "text" + a string for an
    // overlapping copy of 2^63 bytes (a false -Wrestrict).
    std::string text = "\"";
    text += FileNameOf(path);
    text += "\" already exists and was kept";
    return text;
}

std::shared_ptr<OS_AnswerSource> OS_MakeDefaultAnswerSource()
{
    const char* headless = std::getenv("QD_HEADLESS");
    if (headless && *headless && std::strcmp(headless, "0") != 0)
        return std::make_shared<OS_ScriptedAnswers>();
    return std::make_shared<OS_InteractiveAnswers>();
}

OS_AnswerSource& OS_GetAnswerSource()
{
    return *CurrentSource();
}

void OS_SetAnswerSource(std::shared_ptr<OS_AnswerSource> source)
{
    CurrentSource() = source ? std::move(source) : std::make_shared<OS_InteractiveAnswers>();
}

std::vector<std::pair<std::string, std::string>> OS_ParseFileFilter(const char* filter)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter)
        return out;
    const char* p = filter;
    while (*p) {
        std::string desc = p;
        p += desc.size() + 1;
        if (!*p)
            break; // a description without patterns ends the list
        std::string patterns = p;
        p += patterns.size() + 1;
        out.emplace_back(std::move(desc), std::move(patterns));
    }
    return out;
}

int OS_FilterIndexForPath(const std::vector<std::pair<std::string, std::string>>& filters, const std::string& path)
{
    const std::string name = FileNameOf(path);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return 0;
    std::string ext = name.substr(dot + 1);
    for (size_t i = 0; i < filters.size(); ++i)
        for (const std::string& p : SplitPatterns(filters[i].second))
            if (p.size() > 2 && p[0] == '*' && p[1] == '.' && EqualsNoCaseASCII(std::string_view(p).substr(2), ext))
                return int(i) + 1;
    return 0;
}

OS_Answer OS_SettleSaveFormat(const OS_Question& q, const std::string& path, int chosen)
{
    if (chosen < 1 || chosen > int(q.filters.size()))
        return OS_Answer::File(path, chosen); // no format to settle
    const std::string& patterns = q.filters[size_t(chosen - 1)].second;
    const std::string name = FileNameOf(path);
    // A leading dot starts a name, not an extension (".obj" has none).
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size() && FilterTakes(patterns, name.substr(dot + 1)))
        return OS_Answer::File(path, chosen);
    const std::string ext = FilterExtension(patterns);
    if (ext.empty())
        return OS_Answer::File(path, chosen); // a filter of every name
    std::string full = path;
    if (full.back() != '.')
        full += '.';
    full += ext;
    if (!MayReplace(q, full))
        return OS_Answer::Declined(full, chosen);
    return OS_Answer::File(full, chosen);
}

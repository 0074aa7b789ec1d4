// The services a window offers its users besides input: cursor shape, client
// size, screen pixel, clipboard text, file dialogs and message boxes.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/answer_source.h"
#include "platform/os_window.h"
#include "platform/sdl_video.h"

void OS_Window::SetCursor(OS_CursorShape shape)
{
    cursorShape = shape;
    if (!window)
        return;
    // One system cursor per shape for the whole program, made when first shown.
    static SDL_Cursor* cursors[4] = {};
    const int i = int(shape);
    if (i < 0 || i >= 4)
        return;
    if (!cursors[i]) {
        static const SDL_SystemCursor kSystem[4] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEWE,
                                                   SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_IBEAM};
        cursors[i] = SDL_CreateSystemCursor(kSystem[i]);
    }
    if (cursors[i])
        SDL_SetCursor(cursors[i]);
}

void OS_Window::SetClientSize(const LRV_Vec<2, float>& size)
{
    if (!window)
        return;
    float s = GetScale();
    int w = int(std::floor(size.x() * s + 0.5f));
    int h = int(std::floor(size.y() * s + 0.5f));
    if (w < 1 || h < 1)
        return;
    // Never more than the display holds: a size it cannot show would be
    // taken back (KeepOnScreen), and each change is a resize that lays the
    // window out again, which would ask again.
    const LRV_Vec<2, int> most = MaxClientSize();
    w = std::min(w, most.x());
    h = std::min(h, most.y());
    int now[2] = {0, 0};
    SDL_GetWindowSize(window, &now[0], &now[1]);
    if (w != now[0] || h != now[1])
        SDL_SetWindowSize(window, w, h);
    KeepOnScreen();
}

namespace {

// Where a window of the display may lie: the display's usable bounds and the
// window's borders (0 without a window manager, where the call fails and
// leaves them so).
struct OS_ScreenRoom {
    SDL_Rect usable{};
    int top = 0, left = 0, bottom = 0, right = 0;

    // The largest client size that fits, borders included.
    int MaxWidth() const { return std::max(usable.w - left - right, 1); }
    int MaxHeight() const { return std::max(usable.h - top - bottom, 1); }
};

bool GetScreenRoom(SDL_Window* window, OS_ScreenRoom& room)
{
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    if (SDL_GetDisplayUsableBounds(display, &room.usable) != 0 || room.usable.w < 1 || room.usable.h < 1)
        return false;
    SDL_GetWindowBordersSize(window, &room.top, &room.left, &room.bottom, &room.right);
    return true;
}

} // namespace

LRV_Vec<2, int> OS_Window::MaxClientSize()
{
    OS_ScreenRoom room;
    if (!window || !GetScreenRoom(window, room))
        return LRV_Vec<2, int>(INT_MAX, INT_MAX);
    return LRV_Vec<2, int>(room.MaxWidth(), room.MaxHeight());
}

void OS_Window::KeepOnScreen()
{
    OS_ScreenRoom room;
    if (!window || !GetScreenRoom(window, room))
        return;
    const SDL_Rect& usable = room.usable;
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    if (w > room.MaxWidth() || h > room.MaxHeight()) {
        w = std::min(w, room.MaxWidth());
        h = std::min(h, room.MaxHeight());
        SDL_SetWindowSize(window, w, h);
    }
    const int nx = std::clamp(x, usable.x + room.left, usable.x + usable.w - room.right - w);
    const int ny = std::clamp(y, usable.y + room.top, usable.y + usable.h - room.bottom - h);
    if (nx != x || ny != y)
        SDL_SetWindowPosition(window, nx, ny);
}

void OS_Window::GetScreenPixel(LRV_RGBA8& out, const LRV_Vec<2, float>& point)
{
    // Only the program's own window can be read: outside it (or without a
    // context that can read) the pixel is invalid.
    float s = GetScale();
    int px = int(std::floor(point.x() * s));
    int pyUp = int(std::floor(point.y() * s));
    int w = 0, h = 0, wx = 0, wy = 0;
    if (window) {
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetWindowPosition(window, &wx, &wy);
    }
    if (window && px >= 0 && pyUp >= 0 && px < w && pyUp < h && context->ReadFramePixel(px, pyUp, out)) {
        out.a = 255;
        return;
    }
    std::printf("CLR_INVALID : %d %d\n", wx + px, wy + h - pyUp - 1);
    std::fflush(stdout);
    out = LRV_RGBA8(0, 0, 0, 0);
}

bool OS_Window::SetClipboardText(const std::string& utf8)
{
    if (utf8.empty() || !OS_InitVideo())
        return false;
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool OS_Window::GetClipboardText(std::string& out)
{
    out.clear();
    if (!OS_InitVideo() || !SDL_HasClipboardText())
        return false;
    char* text = SDL_GetClipboardText();
    if (!text)
        return false;
    out = text;
    SDL_free(text);
    return true;
}

bool OS_Window::FileDialog(bool save, std::string& dir, std::string& path, const char* filter, int& filterIndex,
                           bool askReplace)
{
    OS_Question q;
    q.kind = save ? OS_Question::SaveFile : OS_Question::OpenFile;
    q.owner = window;
    q.askReplace = askReplace;
    q.dir = dir;
    for (char& c : q.dir)
        if (c == '\\')
            c = '/';
    size_t cut = path.find_last_of("/\\");
    q.fileName = cut == std::string::npos ? path : path.substr(cut + 1);
    size_t dot = q.fileName.find_last_of('.');
    if (dot != std::string::npos)
        q.defaultExt = q.fileName.substr(dot + 1);
    q.filters = OS_ParseFileFilter(filter);
    q.filterIndex = filterIndex;

    OS_Answer a = OS_GetAnswerSource().Ask(q);
    // A replacement declined: the dialog comes back with the name chosen,
    // in the format chosen (no format question again).
    int format = 0; // the chosen filter in the caller's list, once narrowed
    std::string kept;
    while (!a.accepted && !a.declined.empty()) {
        kept = a.declined;
        if (format == 0 && a.filterIndex >= 1 && a.filterIndex <= int(q.filters.size())) {
            format = a.filterIndex;
            q.filters = {q.filters[size_t(format - 1)]};
        }
        q.filterIndex = q.filters.empty() ? 0 : 1;
        const size_t slash = kept.find_last_of('/');
        q.dir = slash == std::string::npos ? std::string() : kept.substr(0, slash + 1);
        q.fileName = slash == std::string::npos ? kept : kept.substr(slash + 1);
        a = OS_GetAnswerSource().Ask(q);
    }
    if (format > 0 && a.accepted && a.filterIndex <= 1)
        a.filterIndex = format; // the narrowed list's one filter

    dialogNote = a.accepted || kept.empty() ? std::string() : OS_KeptFileText(kept);
    if (a.filterIndex > 0)
        filterIndex = a.filterIndex;
    // A cancelled dialog leaves the caller's folder and name as they were.
    if (!a.accepted || a.path.empty())
        return false;
    path = a.path;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    size_t slash = path.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return true;
}

bool OS_Window::SaveFileDialog(std::string& dir, std::string& path, const char* filter, int& filterIndex,
                               bool askReplace)
{
    return FileDialog(true, dir, path, filter, filterIndex, askReplace);
}

bool OS_Window::OpenFileDialog(std::string& dir, std::string& path, const char* filter, int& filterIndex)
{
    return FileDialog(false, dir, path, filter, filterIndex, true);
}

namespace {

// A message box question through the current answer source.
OS_Answer AskMessage(OS_Question::Kind kind, const char* caption, const char* text, SDL_Window* owner)
{
    OS_Question q;
    q.kind = kind;
    q.caption = caption ? caption : "";
    q.text = text ? text : "";
    q.owner = owner;
    return OS_GetAnswerSource().Ask(q);
}

} // namespace

int OS_Window::AskYesNoCancel(const char* caption, const char* text)
{
    const int b = AskMessage(OS_Question::YesNoCancel, caption, text, window).button;
    return (b == 1 || b == 2) ? b : 0;
}

int OS_Window::AskYesNo(const char* caption, const char* text)
{
    return AskMessage(OS_Question::YesNo, caption, text, window).button == 1 ? 1 : 2;
}

void OS_Window::Tell(const char* caption, const char* text)
{
    AskMessage(OS_Question::Notice, caption, text, window);
}

bool OS_Window::MayReplaceFile(const std::string& path)
{
    return OS_MayReplaceFile("Save", path, window);
}

bool OS_Window::MayReplaceFiles(const char* caption, const std::vector<std::string>& paths,
                                std::vector<std::string>* existing)
{
    return OS_MayReplaceFiles(caption ? caption : "", paths, window, existing);
}

// The services a window offers its users besides input: cursor shape, client
// size, screen pixel, clipboard text, file dialogs and message boxes.

#include <algorithm>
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
    SDL_SetWindowSize(window, w, h);
    KeepOnScreen();
}

void OS_Window::KeepOnScreen()
{
    if (!window)
        return;
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w < 1 || usable.h < 1)
        return;
    // Without a window manager there are no borders (the call fails and
    // leaves them 0).
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    const int maxW = std::max(usable.w - left - right, 1), maxH = std::max(usable.h - top - bottom, 1);
    if (w > maxW || h > maxH) {
        w = std::min(w, maxW);
        h = std::min(h, maxH);
        SDL_SetWindowSize(window, w, h);
    }
    const int nx = std::clamp(x, usable.x + left, usable.x + usable.w - right - w);
    const int ny = std::clamp(y, usable.y + top, usable.y + usable.h - bottom - h);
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

bool OS_Window::FileDialog(bool save, std::string& dir, std::string& path, const char* filter, int& filterIndex)
{
    OS_Question q;
    q.kind = save ? OS_Question::SaveFile : OS_Question::OpenFile;
    q.owner = window;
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

bool OS_Window::SaveFileDialog(std::string& dir, std::string& path, const char* filter, int& filterIndex)
{
    return FileDialog(true, dir, path, filter, filterIndex);
}

bool OS_Window::OpenFileDialog(std::string& dir, std::string& path, const char* filter, int& filterIndex)
{
    return FileDialog(false, dir, path, filter, filterIndex);
}

int OS_Window::AskYesNoCancel(const char* caption, const char* text)
{
    OS_Question q;
    q.kind = OS_Question::YesNoCancel;
    q.caption = caption ? caption : "";
    q.text = text ? text : "";
    q.owner = window;
    int b = OS_GetAnswerSource().Ask(q).button;
    return (b == 1 || b == 2) ? b : 0;
}

int OS_Window::AskYesNo(const char* caption, const char* text)
{
    OS_Question q;
    q.kind = OS_Question::YesNo;
    q.caption = caption ? caption : "";
    q.text = text ? text : "";
    q.owner = window;
    return OS_GetAnswerSource().Ask(q).button == 1 ? 1 : 2;
}

bool OS_Window::MayReplaceFile(const std::string& path)
{
    return OS_MayReplaceFile("Save", path, window);
}

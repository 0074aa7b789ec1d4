/*
 * Takes paths apart and puts them together purely as text, without looking at the file system. The
 * searches return an int index or -1, and the cutting functions build on them, so they agree on
 * what counts as a separator or an extension. Functions taking a non-const path edit it in place.
 * The snapshot functions at the end turn a date and time into a file name.
 */
#include "base/path.h"

#include "base/text.h"

#include <ctime>

namespace {

// Index of the dot that starts the extension, -1 when there is none.
int FindExtensionDot(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return -1;
    int sep = FindLastPathSeparator(path);
    // A dot inside a folder name does not count: in "a.b/c" the dot is at 1 and the separator at
    // 3.
    if (sep >= 0 && static_cast<int>(dot) < sep)
        return -1;
    return static_cast<int>(dot);
}

} // namespace

void AppendPathSeparator(std::string& path)
{
    // An empty path stays empty, since a lone "/" would name the root.
    if (!path.empty() && !IsPathSeparator(path.back()))
        path += '/';
}

int FindFirstPathSeparator(const std::string& path)
{
    for (size_t i = 0; i < path.size(); ++i)
        if (IsPathSeparator(path[i]))
            return static_cast<int>(i);
    return -1;
}

int FindLastPathSeparator(const std::string& path, int from)
{
    if (path.empty())
        return -1;
    int last = static_cast<int>(path.size()) - 1;
    if (from < 0 || from > last)
        from = last;
    for (int i = from; i >= 0; --i)
        if (IsPathSeparator(path[static_cast<size_t>(i)]))
            return i;
    return -1;
}

std::string GetFileExtension(const std::string& path)
{
    int dot = FindExtensionDot(path);
    // "a.tar.gz" gives "gz"; "a." gives the empty text, just like a path without a dot.
    return dot < 0 ? std::string() : path.substr(static_cast<size_t>(dot) + 1);
}

bool HasFileExtension(const std::string& path, const std::string& ext)
{
    int dot = FindExtensionDot(path);
    // A trailing dot counts as no extension, so "a." does not match even an empty ext.
    if (dot < 0 || static_cast<size_t>(dot) + 1 == path.size())
        return false;
    return EqualsNoCaseASCII(std::string_view(path).substr(static_cast<size_t>(dot) + 1), ext);
}

void StripFileExtension(std::string& path)
{
    int dot = FindExtensionDot(path);
    if (dot >= 0)
        path.resize(static_cast<size_t>(dot));
}

void AppendFileExtension(std::string& path, const std::string& ext)
{
    if (path.empty() || ext.empty() || IsPathSeparator(path.back()))
        return;
    if (ext[0] != '.')
        path += '.';
    path += ext;
}

std::string GetFileTitle(const std::string& path)
{
    std::string title = path;
    ToFileTitle(title);
    return title;
}

void ToFileTitle(std::string& path)
{
    // A name that starts with its only dot, such as ".cfg", is all extension and leaves an empty
    // title.
    ToFileName(path);
    StripFileExtension(path);
}

std::string GetDirectoryPart(const std::string& path)
{
    int sep = FindLastPathSeparator(path);
    // Keeping the separator means this part followed by the ToFileName result is the whole path
    // again.
    return sep < 0 ? std::string() : path.substr(0, static_cast<size_t>(sep) + 1);
}

void ToFileName(std::string& path)
{
    int sep = FindLastPathSeparator(path);
    if (sep >= 0)
        path.erase(0, static_cast<size_t>(sep) + 1);
}

void ToParentDirectory(std::string& path)
{
    int sep = FindLastPathSeparator(path);
    if (sep < 0) {
        path.clear();
        return;
    }
    // Keep the folder the path names (up to its last separator), drop that
    // separator and cut after the one before it.
    path.resize(static_cast<size_t>(sep));
    sep = FindLastPathSeparator(path);
    // With no earlier separator there is no parent to name: "a/" and "/a" both become empty.
    if (sep < 0) {
        path.clear();
        return;
    }
    path.resize(static_cast<size_t>(sep) + 1);
}

void PrependDirectory(std::string& path, const std::string& dir)
{
    if (dir.empty())
        return;
    if (IsPathSeparator(dir.back()))
        path.insert(0, dir);
    else
        path.insert(0, dir + "/");
}

void StripFirstPathComponent(std::string& path)
{
    int sep = FindFirstPathSeparator(path);
    // A leading separator ends an empty first component, so "/a/b" becomes "a/b".
    if (sep >= 0)
        path.erase(0, static_cast<size_t>(sep) + 1);
}

std::string FormatSnapshotFileName(int year, int month, int day, int hour, int minute, int second)
{
    // Two-digit padding makes names of four-digit years sort by time: 2001, 3, 7, 9, 5, 2 gives
    // "snap2001-03-07-09-05-02.png".
    return FormatString("snap%d-%.2d-%.2d-%.2d-%.2d-%.2d.png", year, month, day, hour, minute, second);
}

std::string SnapshotFileNameNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    return FormatSnapshotFileName(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

#include "platform/file_system.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file.h"
#include "base/log.h"
#include "base/move_file.h"
#include "base/path.h"
#include "base/file_safety/replace_names.h"
#include "base/text.h"

namespace {

std::string NativePath(const std::string& path)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool StatPath(const std::string& utf8Path, struct stat& st)
{
    return !utf8Path.empty() && stat(NativePath(utf8Path).c_str(), &st) == 0;
}

bool HasExtension(const std::string& name, const std::string& ext)
{
    if (ext == "*")
        return true;
    if (name.size() < ext.size() + 1 || name[name.size() - ext.size() - 1] != '.')
        return false;
    return EqualsNoCaseASCII(std::string_view(name).substr(name.size() - ext.size()), ext);
}

enum class EntryKind { File, Folder };

// Lists the entries of one kind; the listing errors print the two messages.
void ListDirectory(const std::string& dir, EntryKind kind, const std::string& ext, std::vector<std::string>& out)
{
    out.clear();
    std::string folder = NativePath(dir);
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const char* who = kind == EntryKind::File ? "GetContentsOfDirectoryAtPath" : "GetSubdirectoriesAtPath";
    for (;;) {
        errno = 0;
        dirent* e = readdir(d);
        if (!e) {
            if (errno != 0)
                LogError("%s : FindNextFile\n", who);
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = false;
        if (e->d_type == DT_DIR) {
            isFolder = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            isFolder = stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (kind == EntryKind::Folder ? isFolder : (!isFolder && HasExtension(name, ext)))
            out.push_back(std::move(name));
    }
    if (closedir(d) != 0) {
        LogError("%s : FindClose\n", who);
        out.clear();
        return;
    }
    std::sort(out.begin(), out.end());
}

} // namespace

bool FileExists(const std::string& utf8Path)
{
    struct stat st;
    return StatPath(utf8Path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& utf8Path)
{
    struct stat st;
    return StatPath(utf8Path, st) && S_ISDIR(st.st_mode);
}

std::string ShownFolderOf(const std::string& utf8Path)
{
    const std::string folder = GetDirectoryPart(utf8Path);
    return ShownPath(folder.empty() ? "./" : folder);
}

std::string ShownPath(const std::string& utf8Path)
{
    return utf8Path.empty() ? utf8Path : AbsolutePath(NativePath(utf8Path));
}

std::string FolderWriteProblem(const std::string& utf8Folder)
{
    const std::string native = NativePath(utf8Folder);
    const std::string folder = native.empty() ? std::string(".") : native;
    struct stat st;
    const auto cannot = [] { return std::string("cannot be written to (") + std::strerror(errno) + ")"; };
    if (stat(folder.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "does not exist" : cannot();
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return cannot();
    // What the bits allow a file system may still refuse (/proc, say): a
    // file without a name is made and dropped, or, where the file system
    // makes none such, a named one is made and removed at once.
    const int fd = MakeScratchFile(folder);
    if (fd < 0)
        return cannot();
    close(fd);
    return std::string();
}

bool RenameFile(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return false;
    return RenameWithoutReplacing(NativePath(from), NativePath(to));
}

namespace {

// A path as the process's map lists it: the system writes a line break in
// a name as "\012", and nothing else escaped.
std::string PathOfMapLine(const std::string& text)
{
    std::string path;
    path.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const bool lineBreak = text.compare(at, 4, "\\012") == 0;
        path += lineBreak ? '\n' : text[at];
        at += lineBreak ? 4 : 1;
    }
    return path;
}

// The file the mapping holding this code was loaded from (absolute, links
// followed), as the process's map lists it; empty when it cannot be told.
// (The mapping's own link in /proc/self/map_files would name it too, but
// only a process with privileges may read it.)
std::string FileHoldingThisCode()
{
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return std::string();
    const auto here = reinterpret_cast<uintptr_t>(&FileHoldingThisCode);
    std::string file;
    // A line break in a name takes four characters there.
    char line[4 * 4096 + 256];
    while (file.empty() && std::fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line, "%lx-%lx", &lo, &hi) != 2 || here < lo || here >= hi)
            continue;
        // "lo-hi perms offset device inode   path": the path is the rest
        // from its first '/'.
        const char* path = std::strchr(line, '/');
        if (!path)
            break;
        std::string listed = path;
        while (!listed.empty() && listed.back() == '\n')
            listed.pop_back();
        file = PathOfMapLine(listed);
    }
    std::fclose(maps);
    return file;
}

} // namespace

std::string GetExecutableDirectory()
{
    std::string dir = FileHoldingThisCode();
    if (dir.empty()) {
        if (char* base = SDL_GetBasePath()) {
            dir = base;
            SDL_free(base);
        }
    }
    std::replace(dir.begin(), dir.end(), '\\', '/');
    size_t cut = dir.find_last_of('/');
    return cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
}

void GetContentsOfDirectoryAtPath(const std::string& dir, const std::string& ext, std::vector<std::string>& out)
{
    ListDirectory(dir, EntryKind::File, ext, out);
}

void GetSubdirectoriesAtPath(const std::string& dir, std::vector<std::string>& out)
{
    ListDirectory(dir, EntryKind::Folder, std::string(), out);
}

#include "platform/file_system.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "base/move_file.h"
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

bool RenameFile(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return false;
    return RenameWithoutReplacing(NativePath(from), NativePath(to));
}

std::string GetExecutableDirectory()
{
    std::string dir;
    if (char* base = SDL_GetBasePath()) {
        dir = base;
        SDL_free(base);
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

/*
 * Moves one file into the user's trash folder together with a record of where it came from.
 * MoveToTrash makes the folders, has ReserveName claim a free name by creating the record, and
 * only then renames the file, or copies and removes it when the trash is on another file system.
 * The record thus exists before the file arrives, and is deleted again when the move fails. The
 * helpers report failure by return value; MoveToTrash prints the error lines.
 */
#include "platform/trash.h"

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Names tried for one file before giving up: "a.vox", "a.2.vox", "a.3.vox" ...
constexpr int kMaxNameTries = 10000;

bool MakeFolder(const std::string& path)
{
    // EEXIST counts as made, so a folder from an earlier run, or one another program makes at that
    // moment, is no failure.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Creates every missing folder of an absolute path.
bool MakeFolders(const std::string& path)
{
    // Parents first, since mkdir makes one level: "/home/a/b" gives "/home", "/home/a", then the
    // whole path after the loop. The search starts at 1 to pass over the root's slash.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!MakeFolder(path.substr(0, slash)))
            return false;
    return MakeFolder(path);
}

std::string AbsolutePath(const std::string& path)
{
    // Backslashes count as separators. The path is made absolute by text alone: ".." and symbolic
    // links stay as written.
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (!p.empty() && p[0] == '/')
        return p;
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        // The buffer doubles from 4096 bytes while getcwd finds it too small; the last try has 2
        // MiB.
        if (errno != ERANGE || cwd.size() > (1u << 20))
            return std::string();
        cwd.resize(cwd.size() * 2);
    }
    std::string dir = cwd.data();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + p;
}

// Percent-encoding of everything but the unreserved characters and "/".
std::string EscapePath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // strchr also finds the terminating zero, hence the test of c. c is unsigned so that bytes
        // above 127 give valid indices into hex: 0xC3 becomes "%C3", a space "%20".
        if (alnum || (c != 0 && std::strchr("-_.!~*'()/", c))) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

const char kInfoExtension[] = ".trashinfo";

// The n-th candidate name in the trash for a file name, cut (before its
// extension, never inside a UTF-8 character) so that its info record's name,
// ".trashinfo" longer, fits the limit on names: the record keeps the whole
// original path.
std::string CandidateName(const std::string& name, int n, size_t nameMax)
{
    const size_t dot = name.find_last_of('.');
    // A leading dot starts a name, not an extension: the second try for ".profile" is
    // ".profile.2", and for "a.tar.gz" it is "a.tar.2.gz".
    const bool extension = dot != std::string::npos && dot != 0;
    std::string stem = extension ? name.substr(0, dot) : name;
    std::string tail = n == 1 ? std::string() : std::string(".").append(std::to_string(n));
    tail.append(extension ? name.substr(dot) : std::string());
    // sizeof counts the closing zero, hence the - 1. With nameMax 255, "a.vox" and n 2, the tail
    // is ".2.vox" and room is 10 + 6 = 16, which leaves the stem 239 bytes.
    const size_t room = sizeof kInfoExtension - 1 + tail.size();
    CutToUtf8Bytes(&stem, nameMax > room ? nameMax - room : 0);
    return stem + tail;
}

bool WriteAll(int fd, const char* data, size_t n)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Reserves a name: creates "info/<name>.trashinfo" exclusively and writes
// it. Returns the name, empty when none could be had.
std::string ReserveName(const std::string& trash, const std::string& fileName, const std::string& original)
{
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info = "[Trash Info]\nPath=" + EscapePath(original) + "\nDeletionDate=" + date + "\n";
    const long limit = pathconf((trash + "/info").c_str(), _PC_NAME_MAX);
    const size_t nameMax = limit > 0 ? size_t(limit) : size_t(NAME_MAX);
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string name = CandidateName(fileName, n, nameMax);
        const std::string infoPath = trash + "/info/" + name + kInfoExtension;
        // O_EXCL makes the creation the claim: of two programs trying one name, one gets it and
        // the other goes on to the next number. Errors other than EEXIST end the search.
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        struct stat st;
        // A file may lie in "files" without a record, and a rename would replace it; such a name
        // is given up and the next one tried.
        const bool taken = lstat((trash + "/files/" + name).c_str(), &st) == 0;
        const bool written = !taken && WriteAll(fd, info.data(), info.size()) && fsync(fd) == 0;
        if (close(fd) == 0 && written)
            return name;
        unlink(infoPath.c_str());
        if (!taken)
            return std::string();
    }
    return std::string();
}

// A regular file copied to a new target (created exclusively) and synced.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::string why; // the caller says what failed
    const int in = OpenFileToRead(from, &why);
    if (in < 0)
        return false;
    struct stat st;
    // out stays -1 when the target already exists, so the cleanup below cannot delete a file this
    // call did not create.
    const int out = fstat(in, &st) == 0 ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777) : -1;
    bool ok = out >= 0;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t r = read(in, buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = WriteAll(out, buffer.data(), size_t(r));
    }
    if (out >= 0) {
        // fsync and close stand left of && so that they run after a failed copy too, and an error
        // of their own fails the copy.
        ok = fsync(out) == 0 && ok;
        ok = close(out) == 0 && ok;
        if (!ok)
            unlink(to.c_str());
    }
    close(in);
    return ok;
}

} // namespace

std::string GetTrashDirectory()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return std::string();
}

bool MoveToTrash(const std::string& utf8Path)
{
    const std::string original = AbsolutePath(utf8Path);
    struct stat st;
    // lstat looks at a symbolic link itself, so a link whose target is gone can be trashed too.
    if (original.empty() || lstat(original.c_str(), &st) != 0) {
        LogError("trash : no such file : %s", EscapeLineBreaks(utf8Path).c_str());
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        LogError("trash : not a file : %s", EscapeLineBreaks(utf8Path).c_str());
        return false;
    }
    const std::string trash = GetTrashDirectory();
    if (trash.empty() || !MakeFolders(trash + "/files") || !MakeFolders(trash + "/info")) {
        LogError("trash : no trash folder : %s", EscapeLineBreaks(trash).c_str());
        return false;
    }
    const std::string name = ReserveName(trash, original.substr(original.find_last_of('/') + 1), original);
    if (name.empty()) {
        LogError("trash : no free name in %s", EscapeLineBreaks(trash).c_str());
        return false;
    }
    const std::string target = trash + "/files/" + name;
    bool moved = RenameFile(original, target);
    int error = moved ? 0 : errno;
    // Only regular files are copied; a symbolic link on another file system is reported as not
    // movable.
    if (!moved && error == EXDEV && S_ISREG(st.st_mode)) {
        // Another file system: a copy in the trash first, then the original goes.
        moved = CopyFile(original, target);
        error = moved ? 0 : errno;
        // When the original cannot be removed, the copy is taken away again, so that the file does
        // not stay in both places.
        if (moved && unlink(original.c_str()) != 0) {
            error = errno;
            unlink(target.c_str());
            moved = false;
        }
    }
    if (!moved) {
        LogError("trash : cannot move %s : %s", EscapeLineBreaks(utf8Path).c_str(), std::strerror(error));
        unlink((trash + "/info/" + name + ".trashinfo").c_str());
        return false;
    }
    return true;
}

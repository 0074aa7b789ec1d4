#include "base/move_file.h"

#include "base/log.h"
#include "base/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return MoveWithoutReplacing(from, to);
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        // A folder cannot be linked. Making the new name as an empty folder
        // refuses an existing one just the same, and a rename may replace
        // the empty folder this call made.
        if (mkdir(to.c_str(), 0700) != 0)
            return false;
        if (rename(from.c_str(), to.c_str()) == 0)
            return true;
        const int error = errno;
        rmdir(to.c_str());
        LogWarning("cannot move the folder %s to %s: %s", EscapeLineBreaks(from).c_str(), EscapeLineBreaks(to).c_str(),
                   std::strerror(error));
        errno = error;
        return false;
    }
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    if (unlink(from.c_str()) == 0)
        return true;
    const int error = errno;
    unlink(to.c_str());
    errno = error;
    return false;
}

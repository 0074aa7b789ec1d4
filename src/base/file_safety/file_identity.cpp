/*
 * Turns what the kernel says of a file into an LRV_FileIdentity, and compares such identities,
 * writes them as text and reads them back. The lookups by path or descriptor go through Look,
 * which asks Statx and statfs and has FromStatx fill the fields; they differ in whether links are
 * followed and whether only regular files count. SameState asks whether a file is untouched,
 * CompareIdentity whether it is the same file at all. IdentityText and ParseIdentity must keep the
 * same order of fields.
 */
#include "base/file_safety/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// The identity from what statx and statfs say of one file.
void FromStatx(const struct statx& sx, const struct statfs* fs, LRV_FileIdentity* out)
{
    *out = LRV_FileIdentity();
    out->exists = true;
    out->device = uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    out->inode = sx.stx_ino;
    if (fs) {
        uint32_t words[2];
        static_assert(sizeof words == sizeof fs->f_fsid);
        // The first word becomes the low half: words 1 and 2 give 0x200000001.
        std::memcpy(words, &fs->f_fsid, sizeof words);
        out->volume = uint64_t(words[0]) | uint64_t(words[1]) << 32;
    }
    // Zero means no id, from a failed statfs or a file system that reports none.
    if (out->volume == 0)
        out->volume = out->device;
    out->born = (sx.stx_mask & STATX_BTIME) != 0;
    if (out->born) {
        out->bornSeconds = sx.stx_btime.tv_sec;
        out->bornNanoseconds = sx.stx_btime.tv_nsec;
    }
    out->size = int64_t(sx.stx_size);
    out->seconds = sx.stx_mtime.tv_sec;
    out->nanoseconds = sx.stx_mtime.tv_nsec;
    out->changeSeconds = sx.stx_ctime.tv_sec;
    out->changeNanoseconds = sx.stx_ctime.tv_nsec;
}

const unsigned kWanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

// statx where the system has it; else (an older kernel, a sandbox that
// refuses the call) what stat tells, without a birth time.
bool Statx(int dir, const char* path, int flags, struct statx& sx)
{
    if (statx(dir, path, flags, kWanted, &sx) == 0)
        return true;
    // Any other error, such as ENOENT, is about the file, and stat would meet it too.
    if (errno != ENOSYS && errno != EPERM)
        return false;
    struct stat st;
    // The flags choose the call that looks at what statx was asked for: the descriptor, the link
    // itself or the link's target.
    const bool said = (flags & AT_EMPTY_PATH)          ? fstat(dir, &st) == 0
                      : (flags & AT_SYMLINK_NOFOLLOW) ? lstat(path, &st) == 0
                                                       : stat(path, &st) == 0;
    if (!said)
        return false;
    sx = {};
    // Without STATX_BTIME in the mask FromStatx leaves born false, and CompareIdentity can then
    // answer Likely at best.
    sx.stx_mask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    sx.stx_mode = uint16_t(st.st_mode);
    sx.stx_dev_major = major(st.st_dev);
    sx.stx_dev_minor = minor(st.st_dev);
    sx.stx_ino = st.st_ino;
    sx.stx_size = uint64_t(st.st_size);
    sx.stx_mtime.tv_sec = st.st_mtim.tv_sec;
    sx.stx_mtime.tv_nsec = uint32_t(st.st_mtim.tv_nsec);
    sx.stx_ctime.tv_sec = st.st_ctim.tv_sec;
    sx.stx_ctime.tv_nsec = uint32_t(st.st_ctim.tv_nsec);
    return true;
}

// The identity of a path (dir AT_FDCWD) or an open file (path "",
// AT_EMPTY_PATH); regular: only of a regular file.
bool Look(int dir, const std::string& path, int flags, bool regular, LRV_FileIdentity* out)
{
    struct statx sx;
    struct statfs fs;
    if (!Statx(dir, path.c_str(), flags, sx) || (regular && !S_ISREG(sx.stx_mode)))
        return false;
    // A failed statfs does not fail the look; the device then serves as the volume.
    const bool known = (flags & AT_EMPTY_PATH) ? fstatfs(dir, &fs) == 0 : statfs(path.c_str(), &fs) == 0;
    FromStatx(sx, known ? &fs : nullptr, out);
    return true;
}

// The numbers of a text, one blank between each two; false for anything
// else or more than kMost of them.
constexpr int kMost = 11;
// The words are views into text, which must outlive them. A leading, trailing or doubled blank
// gives an empty word and fails, as does an empty text.
bool Numbers(std::string_view text, std::string_view (&out)[kMost], int* count)
{
    int n = 0;
    size_t at = 0;
    for (;;) {
        const size_t blank = text.find(' ', at);
        const std::string_view word = text.substr(at, blank == std::string_view::npos ? blank : blank - at);
        if (word.empty() || n == kMost)
            return false;
        out[n++] = word;
        if (blank == std::string_view::npos)
            break;
        at = blank + 1;
    }
    *count = n;
    return true;
}

// The whole word must be the number: "12x" stops at the x and fails, and so does a value too large
// for T or a minus sign for an unsigned T.
template <typename T> bool Number(std::string_view word, T& value)
{
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

bool Nanoseconds(int64_t n)
{
    return n >= 0 && n <= 999999999;
}

} // namespace

LRV_FileIdentity StampOfFile(const std::string& path)
{
    LRV_FileIdentity identity;
    if (path.empty() || !Look(AT_FDCWD, path, 0, true, &identity))
        return LRV_FileIdentity();
    return identity;
}

LRV_FileIdentity StampOfOpenFile(int fd)
{
    LRV_FileIdentity identity;
    if (fd < 0 || !Look(fd, "", AT_EMPTY_PATH, true, &identity))
        return LRV_FileIdentity();
    return identity;
}

bool IdentityOfFile(int fd, LRV_FileIdentity* out)
{
    return fd >= 0 && Look(fd, "", AT_EMPTY_PATH, false, out);
}

bool IdentityOfPath(const std::string& path, LRV_FileIdentity* out)
{
    return !path.empty() && Look(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, false, out);
}

bool SameFileAt(const std::string& a, const std::string& b)
{
    // Equal paths need no look and are the same even when nothing is there.
    if (a == b)
        return true;
    const LRV_FileIdentity sa = StampOfFile(a), sb = StampOfFile(b);
    // Without the exists checks two missing files, both with device and inode 0, would match.
    return sa.exists && sb.exists && sa.device == sb.device && sa.inode == sb.inode;
}

bool SameState(const LRV_FileIdentity& a, const LRV_FileIdentity& b)
{
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.seconds == b.seconds &&
           a.nanoseconds == b.nanoseconds && a.changeSeconds == b.changeSeconds &&
           a.changeNanoseconds == b.changeNanoseconds;
}

std::string IdentityText(const LRV_FileIdentity& i)
{
    if (!i.exists)
        return "none";
    // A file of 5 bytes on volume and device 7, inode 42, without a birth time, modified and
    // changed at second 100, gives "7 7 42 0 0 0 5 100 0 100 0".
    return std::to_string(i.volume) + " " + std::to_string(i.device) + " " + std::to_string(i.inode) + " " +
           (i.born ? "1 " : "0 ") + std::to_string(i.bornSeconds) + " " + std::to_string(i.bornNanoseconds) + " " +
           std::to_string(i.size) + " " + std::to_string(i.seconds) + " " + std::to_string(i.nanoseconds) + " " +
           std::to_string(i.changeSeconds) + " " + std::to_string(i.changeNanoseconds);
}

bool ParseIdentity(std::string_view text, LRV_FileIdentity* out)
{
    if (text == "none") {
        *out = LRV_FileIdentity();
        return true;
    }
    std::string_view w[kMost];
    int n = 0;
    if (!Numbers(text, w, &n))
        return false;
    // Filled apart from out, which stays as it was when the text is refused.
    LRV_FileIdentity i;
    i.exists = true;
    // The count of numbers alone tells the forms apart, so a further form needs a count of its
    // own.
    if (n == 11 || n == 9) {
        // An identity; nine numbers: an earlier one, without the change time.
        int born = 0;
        if (!Number(w[0], i.volume) || !Number(w[1], i.device) || !Number(w[2], i.inode) || !Number(w[3], born) ||
            (born != 0 && born != 1) || !Number(w[4], i.bornSeconds) || !Number(w[5], i.bornNanoseconds) ||
            !Number(w[6], i.size) || !Number(w[7], i.seconds) || !Number(w[8], i.nanoseconds))
            return false;
        i.born = born == 1;
        // With nine numbers the change time stays zero. CompareIdentity does not use it, but
        // SameState does.
        if (n == 11 && (!Number(w[9], i.changeSeconds) || !Number(w[10], i.changeNanoseconds)))
            return false;
    } else if (n == 7 || n == 3) {
        // An earlier stamp: what the file held, and (seven numbers) its
        // device and inode.
        if (!Number(w[0], i.size) || !Number(w[1], i.seconds) || !Number(w[2], i.nanoseconds) || i.size < 0 ||
            !Nanoseconds(i.nanoseconds))
            return false;
        if (n == 7 && (!Number(w[3], i.device) || !Number(w[4], i.inode) || !Number(w[5], i.changeSeconds) ||
                       !Number(w[6], i.changeNanoseconds) || !Nanoseconds(i.changeNanoseconds)))
            return false;
    } else {
        return false;
    }
    *out = i;
    return true;
}

// The exists flags are not looked at, so both identities must be of files that were found: two
// empty ones agree in every field and would come out Likely.
LRV_Sameness CompareIdentity(const LRV_FileIdentity& recorded, const LRV_FileIdentity& now, bool unchanged)
{
    if (recorded.inode != now.inode)
        return LRV_Sameness::Other;
    // The change time is left out because a rename moves it while the content stays.
    const bool stays = !unchanged || (recorded.size == now.size && recorded.seconds == now.seconds &&
                                      recorded.nanoseconds == now.nanoseconds);
    // Two known birth times settle it without the file system being compared: inode 42 born at
    // second 100 and inode 42 born at second 200 are different files.
    if (recorded.born && now.born) {
        const bool born = recorded.bornSeconds == now.bornSeconds && recorded.bornNanoseconds == now.bornNanoseconds;
        return born && stays ? LRV_Sameness::Same : LRV_Sameness::Other;
    }
    // One agreeing number is enough: volume 9 on device 5 and volume 9 on device 6 still count as
    // one file system.
    if (recorded.volume != now.volume && recorded.device != now.device)
        return LRV_Sameness::Other;
    return stays ? LRV_Sameness::Likely : LRV_Sameness::Other;
}

/*
 * Takes the identity of an open file or of a path from statx (or stat) and statfs, turns it into
 * one line of text and back, and judges how surely two identities speak of one file.
 * IdentityOfFile and IdentityOfPath both go through Statx and FromStatx; the text and the
 * comparison work on filled records and touch no file. No state is kept between calls.
 */
#include "base/file_identity.h"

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
    out->device = uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    out->inode = sx.stx_ino;
    if (fs) {
        uint32_t words[2];
        static_assert(sizeof words == sizeof fs->f_fsid);
        std::memcpy(words, &fs->f_fsid, sizeof words);
        // The first word is the low half: words 1 and 2 give 0x200000001.
        out->volume = uint64_t(words[0]) | uint64_t(words[1]) << 32;
    }
    // A zero id counts as none, as does a statfs that failed.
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
}

const unsigned kWanted = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;

// statx where the system has it; else (an older kernel, a sandbox that
// refuses the call) what stat tells, without a birth time.
bool Statx(int dir, const char* path, int flags, struct statx& sx)
{
    if (statx(dir, path, flags, kWanted, &sx) == 0)
        return true;
    // These two errors mean the call itself is not to be had; another one, such as a missing file,
    // is the answer and is passed on.
    if (errno != ENOSYS && errno != EPERM)
        return false;
    struct stat st;
    // With AT_EMPTY_PATH dir is the file itself. Otherwise lstat, like AT_SYMLINK_NOFOLLOW, looks
    // at a link and not at its target; it takes no dir, which fits the AT_FDCWD that
    // IdentityOfPath passes.
    if ((flags & AT_EMPTY_PATH) ? fstat(dir, &st) != 0 : lstat(path, &st) != 0)
        return false;
    sx = {};
    // STATX_BTIME stays out of the mask, and by that FromStatx knows there is no birth time.
    sx.stx_mask = STATX_INO | STATX_SIZE | STATX_MTIME;
    sx.stx_dev_major = major(st.st_dev);
    sx.stx_dev_minor = minor(st.st_dev);
    sx.stx_ino = st.st_ino;
    sx.stx_size = uint64_t(st.st_size);
    sx.stx_mtime.tv_sec = st.st_mtim.tv_sec;
    sx.stx_mtime.tv_nsec = uint32_t(st.st_mtim.tv_nsec);
    return true;
}

} // namespace

bool IdentityOfFile(int fd, LRV_FileIdentity* out)
{
    struct statx sx;
    struct statfs fs;
    if (fd < 0 || !Statx(fd, "", AT_EMPTY_PATH, sx))
        return false;
    const bool known = fstatfs(fd, &fs) == 0;
    FromStatx(sx, known ? &fs : nullptr, out);
    return true;
}

bool IdentityOfPath(const std::string& path, LRV_FileIdentity* out)
{
    struct statx sx;
    struct statfs fs;
    if (path.empty() || !Statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, sx))
        return false;
    const bool known = statfs(path.c_str(), &fs) == 0;
    FromStatx(sx, known ? &fs : nullptr, out);
    return true;
}

std::string IdentityText(const LRV_FileIdentity& i)
{
    return std::to_string(i.volume) + " " + std::to_string(i.device) + " " + std::to_string(i.inode) + " " +
           (i.born ? "1 " : "0 ") + std::to_string(i.bornSeconds) + " " + std::to_string(i.bornNanoseconds) + " " +
           std::to_string(i.size) + " " + std::to_string(i.seconds) + " " + std::to_string(i.nanoseconds);
}

bool ParseIdentity(std::string_view text, LRV_FileIdentity* out)
{
    LRV_FileIdentity i;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    int born = 0;
    // Each number and the blank after it (none after the last).
    const auto number = [&](auto& value, bool last) {
        // from_chars skips no blanks, so two blanks in a row make the next number fail.
        const auto r = std::from_chars(at, end, value);
        if (r.ec != std::errc() || (last ? r.ptr != end : (r.ptr == end || *r.ptr != ' ')))
            return false;
        at = last ? r.ptr : r.ptr + 1;
        return true;
    };
    if (!number(i.volume, false) || !number(i.device, false) || !number(i.inode, false) || !number(born, false) ||
        !number(i.bornSeconds, false) || !number(i.bornNanoseconds, false) || !number(i.size, false) ||
        !number(i.seconds, false) || !number(i.nanoseconds, true) || (born != 0 && born != 1))
        return false;
    // out is written only after all nine numbers have parsed; a failed parse leaves it as it was.
    i.born = born == 1;
    *out = i;
    return true;
}

LRV_Sameness CompareIdentity(const LRV_FileIdentity& recorded, const LRV_FileIdentity& now, bool unchanged)
{
    if (recorded.inode != now.inode)
        return LRV_Sameness::Other;
    const bool stays = !unchanged || (recorded.size == now.size && recorded.seconds == now.seconds &&
                                      recorded.nanoseconds == now.nanoseconds);
    // With both birth times known, the file system is not compared: inode and birth time decide.
    if (recorded.born && now.born) {
        const bool born = recorded.bornSeconds == now.bornSeconds && recorded.bornNanoseconds == now.bornNanoseconds;
        return born && stays ? LRV_Sameness::Same : LRV_Sameness::Other;
    }
    // One match is enough: volume 7 on device 40 and volume 7 on device 41 can still be Likely.
    if (recorded.volume != now.volume && recorded.device != now.device)
        return LRV_Sameness::Other;
    return stays ? LRV_Sameness::Likely : LRV_Sameness::Other;
}

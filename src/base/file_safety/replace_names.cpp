/*
 * Builds and recognises the names of the files a replacement puts beside its target, and prepares
 * the paths they stand on. TemporaryNamePrefix cuts the target's name to fit, RandomNamePart
 * supplies the ending, and KeptNameOf later swaps the mark. In the other direction WriterNamesOf
 * takes the parsed entries of a folder from WriterNamesIn and keeps those whose stem fits the
 * target. Cutting and matching both rest on NameBudget, so the two must change together.
 */
#include "base/file_safety/replace_names.h"

#include "base/log.h"
#include "base/text.h"

#include <dirent.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

// Links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;
constexpr size_t kRandomSize = 6;

long NameMax(const std::string& folder)
{
    // pathconf gives -1 both on failure and when the folder sets no limit; NAME_MAX stands in for
    // either.
    const long n = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? n : NAME_MAX;
}

// What a writer's names add to the file's name for its process id: the
// longer of the two, the kept copy's ".kept-<pid>-XXXXXX", so that the
// temporary file's name can become the kept one within the same limit.
size_t NameBudget(const std::string& pid)
{
    // With pid 1234 this is 6 + 4 + 1 + 6 = 17 bytes, so under a limit of 255 a name is cut to at
    // most 238.
    return sizeof kKeptMark - 1 + pid.size() + 1 + kRandomSize;
}

// Whether a writer's name with this stem and pid belongs to the file name.
bool StemOf(const std::string& stem, const std::string& pid, const std::string& name, size_t nameMax)
{
    // A shorter stem counts only when it is long enough to have been cut: with limit 255 and a
    // four-digit pid, from 235 bytes up. Without this, the files of "ab" would pass for those of
    // "abc".
    return stem == name || (stem.size() < name.size() && name.compare(0, stem.size(), stem) == 0 &&
                            stem.size() + NameBudget(pid) + 4 > nameMax);
}

} // namespace

std::pair<std::string, std::string> SplitFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool ResolveLinks(const std::string& path, std::string& out, bool quiet)
{
    out = path;
    // The extra pass only checks that the fortieth link led to something other than a link.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (hop == kMaxLinkHops)
            break;
        std::vector<char> text(size_t(PATH_MAX) + 1);
        const ssize_t n = readlink(out.c_str(), text.data(), text.size());
        // readlink adds no terminator and cuts silently, so a filled buffer is taken as a
        // truncated text.
        if (n <= 0 || size_t(n) >= text.size())
            break;
        const std::string link(text.data(), size_t(n));
        // From "d/a", the text "../b" gives "d/../b"; it is left unsimplified, as d may itself be
        // a link.
        if (link[0] == '/' || out.find('/') == std::string::npos)
            out = link;
        else
            out = out.substr(0, out.find_last_of('/') + 1) + link;
    }
    if (!quiet)
        LogError("cannot follow the links of %s", EscapeLineBreaks(path).c_str());
    return false;
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    // Only the folder is resolved: following the last name too would lose a link standing there.
    const auto [folder, name] = SplitFolder(path);
    std::error_code ec;
    std::string out =
        std::filesystem::weakly_canonical(std::filesystem::absolute(folder.empty() ? "." : folder, ec), ec).string();
    if (ec || out.empty())
        return path;
    if (out.back() != '/')
        out += '/';
    return out + name;
}

std::string TemporaryNamePrefix(const std::string& target)
{
    const auto [folder, whole] = SplitFolder(target);
    std::string name = whole;
    const std::string pid = std::to_string(getpid());
    const size_t nameMax = size_t(NameMax(folder));
    const size_t budget = NameBudget(pid);
    CutToUtf8Bytes(&name, nameMax > budget ? nameMax - budget : 0);
    return folder + name + kTemporaryMark + pid + "-";
}

std::string RandomNamePart()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomSize];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    std::string out;
    for (unsigned char b : bytes)
        out += kLetters[b % (sizeof kLetters - 1)];
    return out;
}

std::string KeptNameOf(const std::string& temporary)
{
    // The last mark is the writer's own, since the target's name may contain one:
    // "a.tmp-b.tmp-12-Ab3dE9" becomes "a.tmp-b.kept-12-Ab3dE9". The argument must hold the mark.
    const size_t mark = temporary.rfind(kTemporaryMark);
    return temporary.substr(0, mark) + kKeptMark + temporary.substr(mark + sizeof kTemporaryMark - 1);
}

bool ParseWriterName(const std::string& name, const char* mark, std::string& stem, std::string& pid)
{
    const size_t markSize = std::strlen(mark);
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0)
        return false;
    const size_t digits = at + markSize;
    size_t dash = digits;
    while (dash < name.size() && name[dash] >= '0' && name[dash] <= '9')
        ++dash;
    // At most nine digits keep the number within a 32-bit pid_t when WriterNamesIn converts it.
    if (dash == digits || dash - digits > 9 || dash >= name.size() || name[dash] != '-' ||
        name.size() - dash - 1 != kRandomSize)
        return false;
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    stem = name.substr(0, at);
    pid = name.substr(digits, dash - digits);
    return std::strtol(pid.c_str(), nullptr, 10) > 0;
}

std::vector<LRV_WriterName> WriterNamesIn(const std::string& folder, const char* mark)
{
    std::vector<LRV_WriterName> found;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return found;
    while (const dirent* e = readdir(dir)) {
        std::string stem, pid;
        const std::string name = e->d_name;
        if (ParseWriterName(name, mark, stem, pid))
            found.push_back({folder + name, name, pid_t(std::strtol(pid.c_str(), nullptr, 10))});
    }
    closedir(dir);
    return found;
}

std::vector<LRV_WriterName> WriterNamesOf(const std::string& target, const char* mark)
{
    const auto [folder, name] = SplitFolder(target);
    const size_t nameMax = size_t(NameMax(folder));
    std::vector<LRV_WriterName> out;
    for (LRV_WriterName& w : WriterNamesIn(folder, mark)) {
        std::string stem, pid;
        // Parsed again for the pid's text, whose length StemOf needs; it succeeds, as
        // WriterNamesIn let the same name through.
        ParseWriterName(w.name, mark, stem, pid);
        if (StemOf(stem, pid, name, nameMax))
            out.push_back(std::move(w));
    }
    return out;
}

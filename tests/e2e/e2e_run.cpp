#include "e2e_run.h"

#include "base/file_safety/file_records.h"
#include "base/image.h"
#include "base/jpeg.h"
#include "base/png.h"
#include "base/xiff.h"
#include "busy_loops.h"
#include "damaged_files.h"
#include "file_facts.h"
#include "folder_mount.h"
#include "own_display.h"
#include "pinned_file.h"
#include "read_only_folder.h"
#include "run_program.h"
#include "scene/model.h"
#include "scene/vox_head.h"
#include "scene/volume.h"
#include "scene_fixtures.h"
#include "scene_tree_text.h"
#include "test_files.h"
#include "vox_listing.h"

#include <gtest/gtest.h>

#include <link.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The dynamic loader named in this program's own header (its PT_INTERP),
// which is the driver's too: both are built alike. The header is mapped
// with the program, so it is read where it lies.
std::string E2E_DynamicLoader()
{
    std::string loader;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP) {
                    *static_cast<std::string*>(out) =
                        reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                    break;
                }
            return 1; // the first object listed is the program itself
        },
        &loader);
    return loader;
}

// Single quotes for the shell; our own paths and the case's words only.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The folders of the program folder that a file system without extended
// attributes holds in the cases run on one.
const char* const kFoldersWithoutXattr[] = {"cache", "vox"};

// How long after its own time limit a run that never reached its loop is
// waited for before it is killed.
constexpr double kStuckRunGraceSeconds = 60;

// Where a case's ext4 images lie: beside its program folder.
fs::path ImagesFolder(const fs::path& folder)
{
    return folder.string() + ".images";
}

// The folders of a case on file systems of their own ("setup ext4", "setup
// full", "setup ramfs"), by their paths in the program folder.
struct CaseMounts {
    fs::path folder;
    std::map<std::string, std::unique_ptr<E2E_FolderMount>> mounts;
};

// Whether the case puts a folder on a file system of its own.
bool MountsFolders(const E2E_Script& script)
{
    return std::any_of(script.directives.begin(), script.directives.end(), [](const E2E_Directive& d) {
        return d.word == "setup" && !d.args.empty() &&
               (d.args[0] == "ext4" || d.args[0] == "full" || d.args[0] == "ramfs" || d.args[0] == "unanswering");
    });
}

void CopyProgramFolder(const fs::path& to)
{
    // A former run's file system there goes first.
    for (const char* folder : kFoldersWithoutXattr)
        umount2((to / folder).c_str(), MNT_DETACH);
    fs::remove_all(to);
    std::error_code gone;
    fs::remove_all(ImagesFolder(to), gone);
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(QD_E2E_STAGE_DIR)) {
        if (e.path().filename() == "quadrell")
            continue; // the driver stands in for the program
        fs::copy(e.path(), to / e.path().filename(), fs::copy_options::recursive);
    }
    const fs::path driver = to / "qd_e2e";
    std::error_code ec;
    fs::create_hard_link(QD_E2E_DRIVER, driver, ec);
    if (ec)
        fs::copy_file(QD_E2E_DRIVER, driver);
}

// Puts the folders of kFoldersWithoutXattr on ramfs mounts (which refuse
// user extended attributes) with what they held, inside a mount namespace of
// the test's own; false where the test may not mount (not root).
bool MountWithoutXattr(const fs::path& folder)
{
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (const char* name : kFoldersWithoutXattr) {
        const fs::path at = folder / name, staged = folder / (std::string(name) + ".staged");
        std::error_code ec;
        fs::rename(at, staged, ec);
        fs::create_directory(at, ec);
        if (ec || mount("ramfs", at.c_str(), "ramfs", 0, "mode=0755") != 0) {
            fs::remove(at, ec);
            fs::rename(staged, at, ec);
            return false;
        }
        fs::copy(staged, at, fs::copy_options::recursive, ec);
        fs::remove_all(staged);
        if (ec)
            ADD_FAILURE() << "cannot copy " << name << " onto its ramfs: " << ec.message();
    }
    return true;
}

// "<uid>:<gid>" as two numbers; false when it is not that.
bool ParseOwner(const std::string& text, uid_t& uid, gid_t& gid)
{
    char* end = nullptr;
    const unsigned long u = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ':')
        return false;
    const char* g = end + 1;
    const unsigned long n = std::strtoul(g, &end, 10);
    if (end == g || *end != 0)
        return false;
    uid = uid_t(u);
    gid = gid_t(n);
    return true;
}

// The setup directives of one run's part of the case (those of the first part
// before the first run, those after a restart just before that run).
void ApplySetup(const std::vector<E2E_Directive>& directives, CaseMounts& mounts)
{
    const fs::path& folder = mounts.folder;
    for (const E2E_Directive& d : directives) {
        if (d.word != "setup" || d.args.empty())
            continue;
        const std::string& what = d.args[0];
        if ((what == "ext4" || what == "full" || what == "ramfs" || what == "unanswering") && d.args.size() > 1) {
            // setup ext4 <folder>, setup full <folder>, setup ramfs <folder>,
            // setup unanswering <folder>: the folder on a file system of its
            // own
            std::error_code ec;
            fs::create_directories(ImagesFolder(folder), ec);
            auto mount = std::make_unique<E2E_FolderMount>(
                what == "ext4"          ? E2E_MountKind::Ext4
                : what == "full"        ? E2E_MountKind::Full
                : what == "unanswering" ? E2E_MountKind::Unanswering
                                        : E2E_MountKind::Ramfs,
                (folder / d.args[1]).string(),
                what == "ext4" ? (ImagesFolder(folder) / (std::to_string(mounts.mounts.size()) + ".img")).string()
                               : std::string());
            if (!mount->Ok())
                ADD_FAILURE() << "line " << d.line << ": " << mount->Error() << ": " << d.rest;
            mounts.mounts[d.args[1]] = std::move(mount);
        } else if (what == "unmount" && d.args.size() > 1) {
            // setup unmount <folder>: its file system of its own goes, the
            // folder as it was before shows again
            if (mounts.mounts.erase(d.args[1]) == 0)
                ADD_FAILURE() << "line " << d.line << ": no file system of its own: " << d.rest;
        } else if (what == "remount" && d.args.size() > 1) {
            // setup remount <folder>: its ext4 image mounted again from
            // another loop device
            const auto it = mounts.mounts.find(d.args[1]);
            if (it == mounts.mounts.end() || !it->second->Remount())
                ADD_FAILURE() << "line " << d.line << ": not mounted again"
                              << (it == mounts.mounts.end() ? std::string() : ": " + it->second->Error()) << ": "
                              << d.rest;
        } else if (what == "move" && d.args.size() > 2) {
            // setup move <path> <new path>: renamed, as the user renames a file
            std::error_code ec;
            fs::rename(folder / d.args[1], folder / d.args[2], ec);
            if (ec)
                ADD_FAILURE() << "line " << d.line << ": " << ec.message() << ": " << d.rest;
        } else if (what == "replace" && d.args.size() > 2) {
            // setup replace <path> <data file>: another program's save puts a
            // new file under the path (written beside it, renamed over it)
            const fs::path beside = (folder / d.args[1]).string() + ".other-program";
            std::error_code ec;
            fs::copy_file(fs::path(QD_E2E_DATA_DIR) / d.args[2], beside, fs::copy_options::overwrite_existing, ec);
            if (!ec)
                fs::rename(beside, folder / d.args[1], ec);
            if (ec)
                ADD_FAILURE() << "line " << d.line << ": " << ec.message() << ": " << d.rest;
        } else if (what == "command" && d.args.size() > 1) {
            // setup command <program> <arguments...>: another program run in
            // the program folder (an argument vector, no shell), as the user
            // runs it between two runs ("cp -a", "tar --xattrs")
            if (!RunProgram(std::vector<std::string>(d.args.begin() + 1, d.args.end()), folder.string()))
                ADD_FAILURE() << "line " << d.line << ": the command failed: " << d.rest;
        } else if (what == "touch" && d.args.size() > 1) {
            // setup touch <path>: its modification time now, as "touch" sets it
            if (utimensat(AT_FDCWD, (folder / d.args[1]).c_str(), nullptr, 0) != 0)
                ADD_FAILURE() << "line " << d.line << ": " << std::strerror(errno) << ": " << d.rest;
        } else if (what == "remove" && d.args.size() > 1) {
            fs::remove(folder / d.args[1]);
        } else if (what == "copy" && d.args.size() > 2) {
            fs::copy_file(fs::path(QD_E2E_DATA_DIR) / d.args[1], folder / d.args[2],
                          fs::copy_options::overwrite_existing);
        } else if (what == "plugin" && d.args.size() > 1) {
            // setup plugin <name>: a test library "<name>.so" into plugin/
            const std::string file = d.args[1] + ".so";
            fs::copy_file(fs::path(QD_E2E_PLUGINS_DIR) / file, folder / "plugin" / file,
                          fs::copy_options::overwrite_existing);
        } else if (what == "fixture" && d.args.size() > 2) {
            if (!WriteSceneFixture(d.args[1], (folder / d.args[2]).string()))
                ADD_FAILURE() << "line " << d.line << ": fixture not written: " << d.rest;
        } else if (what == "damaged" && d.args.size() > 2) {
            if (!WriteDamagedFile(d.args[1], (folder / d.args[2]).string()))
                ADD_FAILURE() << "line " << d.line << ": damaged file not written: " << d.rest;
        } else if (what == "chmod" && d.args.size() > 2) {
            // setup chmod <octal mode> <path>
            std::error_code ec;
            fs::permissions(folder / d.args[2], fs::perms(std::strtoul(d.args[1].c_str(), nullptr, 8)), ec);
            if (ec)
                ADD_FAILURE() << "line " << d.line << ": " << ec.message() << ": " << d.rest;
        } else if (what == "link" && d.args.size() > 2) {
            // setup link <path> <text>
            std::error_code ec;
            fs::create_symlink(d.args[2], folder / d.args[1], ec);
            if (ec)
                ADD_FAILURE() << "line " << d.line << ": " << ec.message() << ": " << d.rest;
        } else if (what == "fifo" && d.args.size() > 1) {
            // setup fifo <path>: a named pipe, which no process writes
            if (mkfifo((folder / d.args[1]).c_str(), 0644) != 0)
                ADD_FAILURE() << "line " << d.line << ": " << std::strerror(errno) << ": " << d.rest;
        } else if (what == "hardlink" && d.args.size() > 2) {
            // setup hardlink <path> <existing path>: a second name of the file
            if (link((folder / d.args[2]).c_str(), (folder / d.args[1]).c_str()) != 0)
                ADD_FAILURE() << "line " << d.line << ": " << std::strerror(errno) << ": " << d.rest;
        } else if (what == "chown" && d.args.size() > 2) {
            // setup chown <uid>:<gid> <path>
            uid_t uid = 0;
            gid_t gid = 0;
            if (!ParseOwner(d.args[1], uid, gid) || chown((folder / d.args[2]).c_str(), uid, gid) != 0)
                ADD_FAILURE() << "line " << d.line << ": cannot change the owner: " << d.rest;
        } else if ((what == "readonly" || what == "pinned") && d.args.size() > 1) {
            // Made read-only or pinned around the runs (RunE2ECase).
        } else if (what == "series" && d.args.size() > 4 && d.args[1].find('#') != std::string::npos) {
            // setup series <path with #> <first> <last> <text>: one file per
            // number, "#" in the path replaced by it
            const long long first = std::atoll(d.args[2].c_str()), last = std::atoll(d.args[3].c_str());
            for (long long n = first; n <= last; ++n) {
                std::string path = d.args[1];
                path.replace(path.find('#'), 1, std::to_string(n));
                WriteFileBytes((folder / path).string(), d.args[4]);
            }
        } else if (what == "truncate" && d.args.size() > 2) {
            // setup truncate <path> <bytes>: the file cut to its first bytes
            std::error_code ec;
            fs::resize_file(folder / d.args[1], std::uintmax_t(std::atoll(d.args[2].c_str())), ec);
            if (ec)
                ADD_FAILURE() << "line " << d.line << ": " << ec.message() << ": " << d.rest;
        } else if (what == "rewrite" && d.args.size() > 2) {
            // setup rewrite <path> <data file>: the data file's bytes written
            // into the file itself, then its modification time given back
            // (as "cp -p" of a file of that time over it)
            const std::string path = (folder / d.args[1]).string();
            struct stat before;
            const std::string bytes = ReadFileBytes((fs::path(QD_E2E_DATA_DIR) / d.args[2]).string());
            if (stat(path.c_str(), &before) != 0 || bytes.empty()) {
                ADD_FAILURE() << "line " << d.line << ": nothing to rewrite: " << d.rest;
                continue;
            }
            WriteFileBytes(path, bytes);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            struct stat after;
            if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || stat(path.c_str(), &after) != 0 ||
                after.st_ino != before.st_ino)
                ADD_FAILURE() << "line " << d.line << ": not rewritten in place: " << d.rest;
        } else if (what == "folder" && d.args.size() > 1) {
            // setup folder <path>: a folder, with the folders above it
            std::error_code ec;
            fs::create_directories(folder / d.args[1], ec);
            if (ec)
                ADD_FAILURE() << "line " << d.line << ": " << ec.message() << ": " << d.rest;
        } else if (what == "write" && d.args.size() > 1) {
            // setup write <path> <text...>: the text after the path.
            const size_t at = d.rest.find(d.args[1]) + d.args[1].size();
            std::string text = d.rest.substr(at);
            text.erase(0, text.find_first_not_of(' '));
            WriteFileBytes((folder / d.args[1]).string(), text);
        } else {
            ADD_FAILURE() << "line " << d.line << ": unknown setup " << d.rest;
        }
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The contents of the chunks with an id, in file order.
std::vector<std::string> ChunksOf(const std::string& path, const std::string& id)
{
    std::vector<std::string> out;
    LRV_XiffReader reader;
    if (id.size() != 4 || !reader.Open(path))
        return out;
    reader.Scan();
    for (const LRV_XiffChunkEntry& c : reader.chunks) {
        if (c.Id() != XiffIdOfBytes(id.c_str()) || !reader.OpenChunk(c))
            continue;
        std::string bytes(size_t(reader.Remaining()), '\0');
        if (reader.Read(bytes.data(), bytes.size()))
            out.push_back(std::move(bytes));
    }
    return out;
}

// True when a chunk of the id holds a dictionary that maps key to value: at
// the start of its content (rOBJ) or after a leading int32 id (MATL, rCAM).
bool ChunkDictHolds(const std::string& path, const std::string& id, const std::string& key, const std::string& value)
{
    LRV_XiffReader reader;
    if (id.size() != 4 || !reader.Open(path))
        return false;
    reader.Scan();
    for (const LRV_XiffChunkEntry& c : reader.chunks) {
        if (c.Id() != XiffIdOfBytes(id.c_str()))
            continue;
        for (int skip : {0, 4}) {
            LRV_Dict dict;
            if (reader.OpenChunk(c) && reader.Skip(skip) && reader.ReadDict(dict)) {
                auto it = dict.find(key);
                if (it != dict.end() && it->second == value)
                    return true;
            }
        }
    }
    return false;
}

// The first model of a scene file as a volume of its colours; false when the
// file has no model. seed: one of its voxels, (-1, -1, -1) when empty.
bool ReadFirstModel(const std::string& path, QD_Volume& volume, LRV_Vec3i& seed)
{
    const std::vector<std::string> sizes = ChunksOf(path, "SIZE");
    const std::vector<std::string> models = ChunksOf(path, "XYZI");
    if (sizes.empty() || models.empty() || sizes[0].size() < 12 || models[0].size() < 4)
        return false;
    int32_t s[3];
    std::memcpy(s, sizes[0].data(), 12);
    uint32_t count = 0;
    std::memcpy(&count, models[0].data(), 4);
    volume = QD_Volume(ClampModelSize(LRV_Vec3i(s[0], s[1], s[2])));
    seed = LRV_Vec3i(-1, -1, -1);
    for (size_t i = 0; i < count && 8 + 4 * i <= models[0].size(); ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(models[0].data() + 4 + 4 * i);
        seed = LRV_Vec3i(b[0], b[1], b[2]);
        volume.Set(seed, b[3]);
    }
    return true;
}

// True when the voxels of the file's first model are one piece through
// shared faces (a region grown from one of them reaches them all).
bool FirstModelIsOnePiece(const std::string& path)
{
    QD_Volume volume;
    LRV_Vec3i seed;
    if (!ReadFirstModel(path, volume, seed))
        return false;
    for (uint8_t& c : volume.cells)
        c = c ? 1 : 0;
    const long long set = std::count(volume.cells.begin(), volume.cells.end(), uint8_t(1));
    QD_Volume region;
    LRV_Array<QD_RegionCell> queue;
    return set == 0 || volume.SelectRegion(region, queue, true, false, seed) == set;
}

// Both files' first models have the same size and the same voxels, in
// whatever order the files list them.
bool FirstModelsHoldTheSameVoxels(const std::string& a, const std::string& b)
{
    QD_Volume va, vb;
    LRV_Vec3i seed;
    return ReadFirstModel(a, va, seed) && ReadFirstModel(b, vb, seed) && va.size == vb.size && va.cells == vb.cells;
}

// A PNG or (by its extension) JPEG file of the staged copy.
bool ReadImageFile(const std::string& path, LRV_Image* image)
{
    const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    return jpeg ? ReadJPEG(path.c_str(), image) : ReadPNG(path.c_str(), image);
}

// The channels of a picture of 8-bit channels, 0 for any other layout.
int ChannelsOf(const LRV_Image& image)
{
    switch (image.format) {
    case LRV_IMAGE_GREY8: return 1;
    case LRV_IMAGE_RGB8: return 3;
    case LRV_IMAGE_RGBA8: return 4;
    default: return 0;
    }
}

// The fact a word of FactWord names.
std::optional<LRV_FileFact> FactOfWord(const std::string& word)
{
    for (LRV_FileFact fact :
         {LRV_FileFact::Unfinished, LRV_FileFact::KeptCopy, LRV_FileFact::Answered})
        if (word == FactWord(fact))
            return fact;
    return std::nullopt;
}

// The text of an expectation after its kind word.
std::string ExpectedText(const E2E_Directive& d)
{
    std::string text = d.rest.substr(d.args[0].size());
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The text with every "<folder>" replaced by the real path of the run's
// program folder (links followed, a '/' at its end): how the program names
// its folders to the user.
std::string WithRunFolder(std::string text, const std::string& folder)
{
    static const std::string kWord = "<folder>";
    if (text.find(kWord) == std::string::npos)
        return text;
    std::error_code ec;
    std::string real = fs::weakly_canonical(fs::path(folder), ec).string();
    if (real.empty() || real.back() != '/')
        real += '/';
    for (size_t at = text.find(kWord); at != std::string::npos; at = text.find(kWord, at + real.size()))
        text.replace(at, kWord.size(), real);
    return text;
}

} // namespace

E2E_Outcome RunE2ECase(const std::string& name, const std::string& caseFile, E2E_FileSystem fileSystem)
{
    E2E_Outcome outcome;
    E2E_Script script;
    if (!script.Load(caseFile)) {
        ADD_FAILURE() << "cannot read " << caseFile;
        return outcome;
    }
    const fs::path folder = fs::path(QD_E2E_RUN_DIR) / name;
    CopyProgramFolder(folder);
    // Where no file system can be mounted, the runs refuse the calls; so do
    // they where the case puts folders on file systems of their own.
    const bool refuseCalls = fileSystem == E2E_FileSystem::WithoutXattr &&
                             (MountsFolders(script) || !MountWithoutXattr(folder));
    auto caseMounts = std::make_shared<CaseMounts>(CaseMounts{folder, {}});
    CaseMounts& mounts = *caseMounts;
    outcome.mounts = caseMounts;
    ApplySetup(script.RunPart(0), mounts);
    outcome.folder = folder.string() + "/";

    // The trash and other per-user data stay inside the run's folder.
    const fs::path dataHome = folder / "home-data";
    fs::create_directories(dataHome);
    // The runs' environment: env's options ("unset") before its settings.
    std::string unset, set, launcher;
    for (const E2E_Directive& d : script.directives) {
        if (d.word == "unset" && !d.args.empty())
            unset.append(" -u ").append(Quote(d.args[0]));
        else if (d.word == "env" && !d.args.empty())
            set.append(" ").append(Quote(d.args[0]));
        // Started by the dynamic loader ("launch loader"), as some launchers do.
        else if (d.word == "launch" && d.args.size() == 1 && d.args[0] == "loader")
            launcher = std::string(" ") + Quote(E2E_DynamicLoader());
    }
    std::string env = unset + " " + Quote(std::string("XDG_DATA_HOME=").append(dataHome.string())) + set;
    if (refuseCalls)
        env.append(" QD_E2E_NO_XATTR=1");
    // A screen of the case's size for its runs ("screen <w> <h>").
    std::unique_ptr<E2E_OwnDisplay> screen;
    for (const E2E_Directive& d : script.directives)
        if (d.word == "screen" && d.args.size() == 2 && !screen) {
            screen = std::make_unique<E2E_OwnDisplay>(std::atoi(d.args[0].c_str()), std::atoi(d.args[1].c_str()));
            if (screen->Ok())
                env.append(" DISPLAY=").append(screen->Name());
            else
                ADD_FAILURE() << "line " << d.line << ": no screen of " << d.rest;
        }
    std::vector<std::unique_ptr<ReadOnlyFolder>> readOnly;
    std::vector<std::unique_ptr<PinnedFile>> pinned;
    for (const E2E_Directive& d : script.directives) {
        if (d.word == "setup" && d.args.size() > 1 && d.args[0] == "readonly") {
            readOnly.push_back(std::make_unique<ReadOnlyFolder>((folder / d.args[1]).string()));
            if (!readOnly.back()->Ok())
                ADD_FAILURE() << "line " << d.line << ": cannot make " << d.args[1] << " read-only";
        } else if (d.word == "setup" && d.args.size() > 1 && d.args[0] == "pinned") {
            pinned.push_back(std::make_unique<PinnedFile>((folder / d.args[1]).string()));
            if (!pinned.back()->Ok())
                ADD_FAILURE() << "line " << d.line << ": cannot pin " << d.args[1];
        }
    }
    // Every core the runs may use kept busy by other processes while they
    // go on ("busy"), the runs and the loops on the given number of cores.
    std::unique_ptr<E2E_BusyLoops> busy;
    for (const E2E_Directive& d : script.directives)
        if (d.word == "busy" && (d.args.size() == 1 || d.args.size() == 2) && !busy) {
            const int cores = d.args.size() == 2 ? std::atoi(d.args[1].c_str()) : 0;
            busy = std::make_unique<E2E_BusyLoops>(std::atof(d.args[0].c_str()), cores);
            if (busy->Count() < busy->Cores() || busy->Cores() < 1)
                ADD_FAILURE() << "line " << d.line << ": " << busy->Count() << " busy loops started for "
                              << busy->Cores() << " cores";
        }
    // Runs start one after another, or beside the one before ("beside").
    const int runs = script.RunCount();
    std::vector<pid_t> pids(size_t(runs), -1);
    std::vector<int> statuses(size_t(runs), -1);
    const double limit = E2E_TimeLimitSeconds(std::getenv("QD_E2E_TIME_SCALE"));
    std::vector<std::chrono::steady_clock::time_point> started(static_cast<size_t>(runs));
    // A run ends by its own time limit, unless it never reaches a pass of
    // its loop (stuck in start-up): then it is killed a while after.
    const auto waitFor = [&](int run, bool block) {
        pid_t& pid = pids[size_t(run)];
        int raw = 0;
        for (;;) {
            if (pid <= 0)
                return true;
            if (waitpid(pid, &raw, WNOHANG) == pid)
                break;
            if (!block)
                return false;
            if (std::chrono::steady_clock::now() - started[size_t(run)] >
                std::chrono::duration<double>(limit + kStuckRunGraceSeconds)) {
                ADD_FAILURE() << "run " << run << " did not end within " << limit + kStuckRunGraceSeconds
                              << " s: killed";
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        statuses[size_t(run)] = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        pid = -1;
        return true;
    };
    for (int run = 0; run < runs; ++run) {
        std::string line;
        if (run > 0 && script.StartsBeside(run, &line)) {
            // Once the run before has printed the line (or ended).
            const auto start = std::chrono::steady_clock::now();
            const std::string before = (folder / E2E_OutputFileName(run - 1)).string();
            while (!line.empty() && !waitFor(run - 1, false) &&
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < limit) {
                const std::vector<std::string> printed = Lines(ReadFileBytes(before));
                if (std::find(printed.begin(), printed.end(), line) != printed.end())
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else {
            for (int r = 0; r < run; ++r)
                waitFor(r, true);
        }
        if (run > 0)
            ApplySetup(script.RunPart(run), mounts);
        const std::string output = (folder / E2E_OutputFileName(run)).string();
        const std::string command = "cd " + Quote(folder.string()) + " && exec env" + env + launcher + " ./qd_e2e --script " +
                                    Quote(fs::absolute(caseFile).string()) + " --run " + std::to_string(run) +
                                    " > " + Quote(output) + " 2>&1";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t pid = -1;
        started[size_t(run)] = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0)
            pids[size_t(run)] = pid;
        else
            ADD_FAILURE() << "run " << run << " did not start";
    }
    for (int run = 0; run < runs; ++run) {
        waitFor(run, true);
        outcome.output += ReadFileBytes((folder / E2E_OutputFileName(run)).string());
        // A run before the last that failed as a case (a step it could not
        // take) fails the case; the last one's status is the outcome's.
        if (run + 1 < runs && statuses[size_t(run)] == 3)
            ADD_FAILURE() << "run " << run << " of the case failed (exit status 3)";
    }
    busy.reset();
    outcome.status = statuses.back();
    return outcome;
}

fs::path FreshTestDir(const std::string& name)
{
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

testing::AssertionResult SamePixels(const std::string& a, const std::string& b)
{
    LRV_Image x, y;
    if (!ReadImageFile(a, &x) || !ReadImageFile(b, &y))
        return testing::AssertionFailure() << "cannot read " << a << " or " << b;
    if (x.width != y.width || x.height != y.height || x.format != y.format || x.width < 1)
        return testing::AssertionFailure() << a << " is " << x.width << "x" << x.height << ", " << b << " is "
                                           << y.width << "x" << y.height << " (or another layout)";
    const int64_t bytes = x.pixelCount * ChannelsOf(x);
    if (!std::equal(x.pixels, x.pixels + bytes, y.pixels))
        return testing::AssertionFailure() << a << " and " << b << " differ";
    return testing::AssertionSuccess();
}

void CheckE2EExpectations(const E2E_Script& script, const E2E_Outcome& outcome)
{
    const std::vector<std::string> lines = Lines(outcome.output);
    bool exitChecked = false;
    auto next = lines.begin(); // where the next "next-line" is looked for
    for (const E2E_Directive& d : script.directives) {
        if (d.word != "expect" || d.args.empty())
            continue;
        const std::string& kind = d.args[0];
        const std::string text = WithRunFolder(ExpectedText(d), outcome.folder);
        SCOPED_TRACE("case line " + std::to_string(d.line) + ": " + d.rest);
        if (kind == "exit") {
            EXPECT_EQ(outcome.status, std::atoi(text.c_str()));
            exitChecked = true;
        } else if (kind == "line") {
            EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end());
        } else if (kind == "next-line") {
            const auto at = std::find(next, lines.end(), text);
            EXPECT_NE(at, lines.end()) << "no such line after the previous one";
            if (at != lines.end())
                next = at + 1;
        } else if (kind == "line-count" && d.args.size() > 2) {
            std::string want = text.substr(d.args[1].size());
            want.erase(0, want.find_first_not_of(' '));
            EXPECT_EQ(std::count(lines.begin(), lines.end(), want), std::atoll(d.args[1].c_str()));
        } else if ((kind == "file-line" || kind == "no-file-line") && d.args.size() > 2) {
            std::string want = text.substr(d.args[1].size());
            want.erase(0, want.find_first_not_of(' '));
            const std::vector<std::string> file = Lines(ReadFileBytes(outcome.folder + d.args[1]));
            EXPECT_EQ(std::find(file.begin(), file.end(), want) != file.end(), kind == "file-line") << d.args[1];
        } else if (kind == "output-count" && d.args.size() > 2) {
            std::string want = text.substr(d.args[1].size());
            want.erase(0, want.find_first_not_of(' '));
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(want) != std::string::npos; }),
                      std::atoll(d.args[1].c_str()));
        } else if (kind == "output") {
            EXPECT_NE(outcome.output.find(text), std::string::npos);
        } else if (kind == "no-output") {
            EXPECT_EQ(outcome.output.find(text), std::string::npos);
        } else if (kind == "file") {
            EXPECT_TRUE(fs::is_regular_file(outcome.folder + text));
        } else if (kind == "no-file") {
            EXPECT_FALSE(fs::exists(outcome.folder + text));
        } else if (kind == "link" && d.args.size() > 2) {
            // expect link <path> <text>
            const fs::path link = outcome.folder + d.args[1];
            ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link))) << d.args[1] << " is no link";
            EXPECT_EQ(fs::read_symlink(link).string(), d.args[2]);
        } else if ((kind == "owner" || kind == "links") && d.args.size() > 2) {
            // expect owner <path> <uid>:<gid>; expect links <path> <n>
            struct stat st;
            ASSERT_EQ(stat((outcome.folder + d.args[1]).c_str(), &st), 0) << d.args[1];
            if (kind == "links")
                EXPECT_EQ(st.st_nlink, nlink_t(std::atoll(d.args[2].c_str()))) << d.args[1];
            else
                EXPECT_EQ(std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid), d.args[2]) << d.args[1];
        } else if ((kind == "xattr" || kind == "no-xattr") && d.args.size() > 2) {
            // expect xattr <path> <name>; expect no-xattr <path> <name>
            const std::string path = outcome.folder + d.args[1];
            EXPECT_EQ(getxattr(path.c_str(), d.args[2].c_str(), nullptr, 0) >= 0, kind == "xattr") << d.args[1];
        } else if ((kind == "record" || kind == "no-record") && d.args.size() > 2) {
            // expect record <path> <fact>; expect no-record <path> <fact>
            const auto fact = FactOfWord(d.args[2]);
            ASSERT_TRUE(fact) << "no such fact";
            SetFileRecordFolder(outcome.folder + "cache/records");
            EXPECT_EQ(FactOfFileAt(outcome.folder + d.args[1], *fact, nullptr) == LRV_FactRead::Value,
                      kind == "record")
                << d.args[1];
            SetFileRecordFolder(std::string());
        } else if (kind == "backup-work" && d.args.size() > 2) {
            // expect backup-work <path> <word>
            const std::string path = outcome.folder + d.args[1];
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            QD_VoxHeadValue work;
            const bool found = fd >= 0 && ReadVoxHeadValue(fd, kVoxBackupWorkKey, &work);
            if (fd >= 0)
                close(fd);
            EXPECT_TRUE(found) << d.args[1] << " says nothing of its work";
            EXPECT_EQ(work.value, d.args[2]) << d.args[1];
        } else if (kind == "folder" && d.args.size() > 1) {
            // expect folder <path> <name>...
            std::vector<std::string> want(d.args.begin() + 2, d.args.end()), have;
            std::error_code ec;
            const bool cache = fs::path(d.args[1]).lexically_normal() == fs::path("cache");
            for (const fs::directory_entry& e : fs::directory_iterator(outcome.folder + d.args[1], ec))
                if (!cache || e.path().filename() != "records") // the program's own, where needed
                    have.push_back(e.path().filename().string());
            EXPECT_FALSE(ec) << ec.message();
            std::sort(want.begin(), want.end());
            std::sort(have.begin(), have.end());
            EXPECT_EQ(have, want);
        } else if (kind == "image" && d.args.size() > 3) {
            // expect image <path> <width> <height> (the path may hold blanks)
            const size_t n = d.args.size();
            std::string path = d.args[1];
            for (size_t i = 2; i + 2 < n; ++i)
                path += " " + d.args[i];
            LRV_Image image;
            EXPECT_TRUE(ReadImageFile(outcome.folder + path, &image));
            EXPECT_EQ(image.width, std::atoi(d.args[n - 2].c_str()));
            EXPECT_EQ(image.height, std::atoi(d.args[n - 1].c_str()));
        } else if (kind == "channels" && d.args.size() > 2) {
            // expect channels <path> <n>
            LRV_Image image;
            EXPECT_TRUE(ReadImageFile(outcome.folder + d.args[1], &image));
            EXPECT_EQ(ChannelsOf(image), std::atoi(d.args[2].c_str()));
        } else if (kind == "same-pixels" && d.args.size() > 2) {
            // expect same-pixels <path> <path>
            EXPECT_TRUE(SamePixels(outcome.folder + d.args[1], outcome.folder + d.args[2]));
        } else if (kind == "same-chunks" && d.args.size() > 3) {
            // expect same-chunks <path> <path> <ID>...
            size_t total = 0;
            for (size_t i = 3; i < d.args.size(); ++i) {
                const auto a = ChunksOf(outcome.folder + d.args[1], d.args[i]);
                EXPECT_EQ(a, ChunksOf(outcome.folder + d.args[2], d.args[i])) << d.args[i];
                total += a.size();
            }
            EXPECT_GT(total, 0u);
        } else if (kind == "chunk-count" && d.args.size() > 3) {
            // expect chunk-count <path> <ID> <n>
            EXPECT_EQ(ChunksOf(outcome.folder + d.args[1], d.args[2]).size(), size_t(std::atoi(d.args[3].c_str())));
        } else if (kind == "png-size" && d.args.size() > 3) {
            // expect png-size <path> <width> <height>
            LRV_Image image;
            ASSERT_TRUE(ReadPNG((outcome.folder + d.args[1]).c_str(), &image));
            EXPECT_EQ(image.width, std::atoi(d.args[2].c_str()));
            EXPECT_EQ(image.height, std::atoi(d.args[3].c_str()));
        } else if (kind == "ply" && d.args.size() > 3) {
            // expect ply <path> <vertices> <faces>
            const std::vector<std::string> ply = Lines(ReadFileBytes(outcome.folder + d.args[1]));
            long long vertices = -1, faces = 0; // a point cloud has no faces
            size_t body = ply.size();
            for (size_t i = 0; i < ply.size(); ++i) {
                std::istringstream words(ply[i]);
                std::string a, b;
                long long n = -1;
                if (words >> a >> b >> n && a == "element")
                    (b == "vertex" ? vertices : faces) = n;
                if (ply[i] == "end_header") {
                    body = i + 1;
                    break;
                }
            }
            EXPECT_EQ(vertices, std::atoll(d.args[2].c_str()));
            EXPECT_EQ(faces, std::atoll(d.args[3].c_str()));
            EXPECT_EQ((long long)(ply.size() - std::min(body, ply.size())), vertices + faces);
        } else if ((kind == "vox" || kind == "no-vox") && d.args.size() > 2) {
            // expect vox <path> <line...>: a line of the file's listing
            std::string want = text.substr(d.args[1].size());
            want.erase(0, want.find_first_not_of(' '));
            const std::vector<std::string> listing = ListVoxFile(outcome.folder + d.args[1]);
            const bool found = std::find(listing.begin(), listing.end(), want) != listing.end();
            std::string all;
            for (const std::string& l : listing)
                all += "  " + l + "\n";
            EXPECT_EQ(found, kind == "vox") << "listing of " << d.args[1] << ":\n" << all;
        } else if (kind == "connected" && d.args.size() > 1) {
            // expect connected <path>
            EXPECT_TRUE(FirstModelIsOnePiece(outcome.folder + d.args[1]));
        } else if (kind == "same-voxels" && d.args.size() > 2) {
            // expect same-voxels <path> <path>
            EXPECT_TRUE(FirstModelsHoldTheSameVoxels(outcome.folder + d.args[1], outcome.folder + d.args[2]))
                << d.args[1] << " and " << d.args[2] << " differ";
        } else if (kind == "same-file" && d.args.size() > 2) {
            const std::string a = ReadFileBytes(outcome.folder + d.args[1]);
            EXPECT_FALSE(a.empty());
            EXPECT_TRUE(a == ReadFileBytes(outcome.folder + d.args[2])) << d.args[1] << " and " << d.args[2] << " differ";
        } else if (kind == "dict-value" && d.args.size() > 4) {
            // expect dict-value <path> <ID> <key> <value words...>
            std::string value = d.args[4];
            for (size_t i = 5; i < d.args.size(); ++i)
                value += " " + d.args[i];
            EXPECT_TRUE(ChunkDictHolds(outcome.folder + d.args[1], d.args[2], d.args[3], value));
        } else if (kind == "tree" && d.args.size() > 1) {
            // expect tree <path> <text...>: the saved scene's tree text
            std::string want = text.substr(d.args[1].size());
            want.erase(0, want.find_first_not_of(' '));
            EXPECT_EQ(SavedTreeText(outcome.folder + d.args[1]), want);
        } else if (kind == "content" && d.args.size() > 1) {
            // expect content <path> <text...>
            std::string want = text.substr(d.args[1].size());
            want.erase(0, want.find_first_not_of(' '));
            EXPECT_EQ(ReadFileBytes(outcome.folder + d.args[1]), want);
        } else {
            ADD_FAILURE() << "unknown expectation";
        }
    }
    if (!exitChecked) {
        EXPECT_EQ(outcome.status, 0);
    }
}

E2E_Outcome RunCheckedE2ECase(const std::string& name, const std::string& caseFile)
{
    E2E_Script script;
    const bool loaded = script.Load(caseFile);
    EXPECT_TRUE(loaded) << caseFile;
    if (!loaded)
        return {};
    const E2E_Outcome outcome = RunE2ECase(name, caseFile);
    CheckE2EExpectations(script, outcome);
    return outcome;
}

E2E_Outcome RunE2ECaseText(const std::string& name, const std::string& text)
{
    fs::create_directories(QD_E2E_RUN_DIR);
    const std::string file = std::string(QD_E2E_RUN_DIR) + "/" + name + ".txt";
    WriteFileBytes(file, text);
    const E2E_Outcome outcome = RunCheckedE2ECase(name, file);
    if (testing::Test::HasFailure())
        std::cout << "---- case " << name << " ----\n" << text << "---- output ----\n" << outcome.output;
    return outcome;
}

std::string ShellOutput(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int ended = pclose(pipe);
    if (status)
        *status = ended;
    return out;
}

std::vector<std::string> LinesAfter(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : Lines(output))
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

std::vector<int> DumpCounts(const std::string& output, const std::string& key)
{
    std::vector<int> out;
    for (const std::string& rest : LinesAfter(output, key + ": "))
        out.push_back(std::atoi(rest.c_str()));
    return out;
}

std::vector<int> SampleCounts(const std::string& output)
{
    std::vector<int> counts;
    for (const std::string& rest : LinesAfter(output, "e2e: samples "))
        counts.push_back(std::atoi(rest.c_str()));
    return counts;
}

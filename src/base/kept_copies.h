#pragma once

// Kept copies: where a replacement writes the new bytes through the file
// itself (a file of several names, or one whose owner a new file could not
// take; base/file.h), its complete temporary file is first kept beside the
// file under "<name>.kept-<pid>-XXXXXX" (base/replace_names.h), and stays
// there until that write has finished: a write a crash cut short leaves the
// file partly overwritten, and the kept copy is then the only complete
// content. No clean-up removes a kept copy.
//
// Whose a copy is, and whether its file is waiting for it:
// - The file's first bytes. The write through writes the file's first
//   kKeptHeadBytes and syncs them before any other byte: from then on a file
//   cut short begins as its copy does, whatever its names, folder or mount.
//   The scene writer puts a digest of the whole content among those bytes
//   (scene/vox_head.h), so no other content begins the same way. They tell
//   the content, not the file (two files may be given one content): they
//   count for a copy that is the file's by its note, its record or its name.
// - Before the first bytes change, the file names its copy (the fact
//   KeptCopy, base/file_records.h): an attribute of the file, which moves
//   with it, or a record of its identity (base/file_identity.h), believed
//   while the file is as it was. The note is made before the copy takes its
//   kept name and taken off only once the new content is synced.
// - The copy records its file (KeptFor: the file's identity), which tells a
//   copy of the file from another's among those beside it once the file has
//   been written again.
// A copy whose file is told by an identity without a birth time (the file
// system keeps none) is only likely the file's: a new file on a freed inode
// would look the same. The user is then asked with what is known.
// - A copy is in use only while its writer holds its lock (the temporary
//   file's lock, which the kept name keeps). Process ids are not asked: they
//   are reused after a restart.
// - The user answers for a copy (Answered) when the open of its file offers
//   it: the next whole save of the file then puts it in the trash, as it does
//   a copy whose content the file holds byte for byte. Any other copy stays.
// - One write through a file at a time: the writer holds the file's lock
//   (flock) from before its note until the note is off; another writer is
//   refused meanwhile, so none takes off a note another made.

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

// The first bytes of a file written through, written and synced before the
// rest.
inline constexpr size_t kKeptHeadBytes = 4096;

// For the replacement. The complete temporary file (open as copy, at
// temporary) records the file it is written through (open as file, at
// target, links followed), the file names the copy, both reach the disk,
// and then the copy takes its kept name (never over another file). True
// with kept set; false (an error line) when any step failed: the records are
// taken back, the temporary keeps its name and nothing may be written
// through.
bool KeepCompleteCopy(int copy, const std::string& temporary, int file, const std::string& target,
                      std::string* kept);
// The file's new content is on the disk: it no longer names its copy.
void SettleKeptCopy(int file);
// The copy goes with its records: the write through finished, or failed
// before the file was touched (its note is taken off the file first).
void RemoveKeptCopy(const std::string& kept, int copy);

// A copy left for a file.
struct LRV_KeptCopy {
    std::string path;      // empty: none
    bool answered = false; // the user was offered it and answered
    bool held = false;     // the file holds its content byte for byte
    // Whose it is cannot be told for certain: the file is told by its inode
    // alone (see above).
    bool likely = false;
};

// The kept copy whose content the file path stands for was being given when
// a write through it did not finish: a copy the file begins as, or one the
// file names while it is as it was; found from any of its names (a copy
// beside the file named by the folder part of the file's own path). The
// newest of those, a certain one before a likely one; none when there is
// none or the file holds its content whole.
LRV_KeptCopy PendingKeptCopy(const std::string& path);

// The copies left for the file path stands for, newest first: those beside
// it that record it (a likely one only when the user answered for it), and
// those it names or begins as. Copies in use are left out.
std::vector<LRV_KeptCopy> LeftKeptCopies(const std::string& path);

// The user has been offered the copy and answered.
void NoteKeptCopyAnswered(const std::string& copy);

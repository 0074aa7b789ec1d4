#pragma once

// Kept copies: where a replacement writes the new bytes through the file
// itself (a file of several names, or one whose owner a new file could not
// take; base/file.h), its complete temporary file is first kept beside the
// file under "<name>.kept-<pid>-XXXXXX" (base/replace_names.h), and stays
// there until that write has finished: a write a crash cut short leaves the
// file partly overwritten, and the kept copy is then the only complete
// content. No clean-up removes a kept copy.
//
// Whose a copy is, as its records (base/file_records.h) say:
// - The copy records the file it belongs to (KeptFor: "<device> <inode>
//   <path>", the file's whole absolute path with its links followed). A copy
//   is the file's only when that record says so: its device and inode are
//   the file's and its path still names that file. A file whose name merely
//   looks like a kept copy's is nobody's; so is a copy whose record names
//   another file, or a file that took a removed one's inode number.
// - The file names its copy (KeptCopy) from before the copy takes its kept
//   name until the file's new content is on the disk, so a kill at any
//   moment of the write leaves a file that names a complete copy, found from
//   every name of the file. Only once the new content is synced is the name
//   taken off the file.
// - A copy is in use only while its writer holds its lock (the temporary
//   file's lock, which the kept name keeps). Process ids are not asked: they
//   are reused after a restart.
// - The user answers for a copy (Answered) when the open of its file offers
//   it: the next whole save of the file then puts it in the trash, as it does
//   a copy whose content the file holds byte for byte. Any other copy stays.

#include <sys/stat.h>

#include <string>
#include <vector>

// For the replacement. The complete temporary file (open as copy, at
// temporary) records the file it is written through (open as file, st, at
// target, links followed), the file names the copy, both reach the disk,
// and then the copy takes its kept name (never over another file). True
// with kept set; false (an error line) when any step failed: the records are
// taken back, the temporary keeps its name and nothing may be written
// through.
bool KeepCompleteCopy(int copy, const std::string& temporary, int file, const struct stat& st,
                      const std::string& target, std::string* kept);
// The file's new content is on the disk: it no longer names its copy.
void SettleKeptCopy(int file);
// The copy goes with its records: the write through finished, or failed
// before the file was touched (its note is taken off the file first).
void RemoveKeptCopy(const std::string& kept, int copy);

// The kept copy whose content the file path stands for was being given when
// a write through it did not finish, as the file names it: found from any of
// its names; empty when there is none or the copy is no longer the file's.
// A copy beside the file is named by the folder part of the file's own path.
std::string PendingKeptCopy(const std::string& path);

// A copy left for a file.
struct LRV_KeptCopy {
    std::string path;
    bool answered = false; // the user was offered it and answered
    bool held = false;     // the file holds its content byte for byte
};
// The copies left for the file path stands for, newest first: those beside
// it that are its own, and the one it names. Copies in use are left out.
std::vector<LRV_KeptCopy> LeftKeptCopies(const std::string& path);

// The user has been offered the copy and answered.
void NoteKeptCopyAnswered(const std::string& copy);

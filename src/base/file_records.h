#pragma once

// The program's own facts about files, recorded with the file and read back
// here, the one place that decides how they are kept. A fact is a short text
// on one file:
//   Unfinished  a temporary file of a replacement: its own name
//   KeptFor     a kept copy: "<device> <inode> <path>" of the file whose new
//               content it keeps (base/kept_copies.h)
//   KeptCopy    a file being written through: the absolute path of the kept
//               copy of its new content, until that content is on the disk
//   Crashed     an automatic backup holding the work of a run that ended
//               without quitting (editor/backup_store.h)
//   Answered    a kept copy the user has been offered and has answered
//
// Where the file's system keeps extended attributes, the fact is the
// attribute "user.quadrell.<word>" of the file (the words of FactWord), so it
// moves with the file through renames and is found from every one of its
// names. Where it refuses them (vfat, many network and FUSE file systems),
// or the attribute cannot be set for any other reason, the fact is a record
// file in the program's record folder (SetFileRecordFolder), named by the
// file's device and inode ("<device>-<inode>.<word>"), which does the same.
// Its first line is "<device> <inode> <modification seconds> <nanoseconds>
// <bytes>", the fact's text follows. The files that carry KeptFor, Crashed or
// Answered do not change while they carry it (a complete copy, a finished
// backup): a record of these is believed only while the file's modification
// time is the recorded one, so that the record of a file removed behind the
// program's back never passes to a new file that takes its inode number. A
// record whose bytes are cut short (its writer was killed) records nothing.
//
// A file about to be made may have its fact recorded under its path first
// (the Name... calls: "name-<hash>.<word>" holding the path), so that it
// carries the fact from the moment it exists, however early its maker is
// killed.

#include <sys/stat.h>

#include <string>

enum class LRV_FileFact { Unfinished, KeptFor, KeptCopy, Crashed, Answered };

// The word of a fact: "unfinished", "kept-for", "kept-copy", "crashed",
// "answered".
const char* FactWord(LRV_FileFact fact);

// The folder of the record files (made when the first record needs it), a
// folder of the program's own such as its cache's "records"; empty (the
// start): none, and a fact whose attribute cannot be set is not kept.
void SetFileRecordFolder(const std::string& folder);
const std::string& FileRecordFolder();

enum class LRV_FactRead {
    Value,     // the fact is recorded; its text is given
    None,      // it is not
    Unreadable // the attribute cannot be read (an error other than its absence)
};

// Records the fact of the open file (replacing its text); synced to the disk
// before it returns. False when it could be recorded nowhere.
bool SetFileFact(int fd, LRV_FileFact fact, const std::string& value);
// Reads the fact of the open file into value.
LRV_FactRead ReadFileFact(int fd, LRV_FileFact fact, std::string* value);
// The same for the file a path names (no links followed); None when it does
// not open.
LRV_FactRead ReadFileFactAt(const std::string& path, LRV_FileFact fact, std::string* value);
bool FileHasFact(int fd, LRV_FileFact fact);
// Takes the fact back: the file no longer carries it.
void ClearFileFact(int fd, LRV_FileFact fact);
// Every record of a file the program removes or replaces (st: the file as it
// was): a record file would outlive it.
void ForgetFileFacts(const struct stat& st);

// Facts under a path: recorded before the file is made (only in the record
// folder: false without one), read back and taken back by path.
bool SetNameFact(const std::string& path, LRV_FileFact fact, const std::string& value);
LRV_FactRead ReadNameFact(const std::string& path, LRV_FileFact fact, std::string* value);
void ClearNameFact(const std::string& path, LRV_FileFact fact);
